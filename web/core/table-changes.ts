// The one path of a change of the table: its follow-ups reach the features that registered for
// them, then the save entry records the undo step and persists the table.
import { requestBoardFrame } from './board-frames';
import { routines } from './routines';

/** What a change may leave stale; each feature registers what it does about it. */
export interface TableChange {
  /** What tokens see may have changed: the fog is built again. */
  fog?: boolean;
  /** Walls, doors or placed maps changed: the cached occluders go, the fog is built again. */
  geometry?: boolean;
  /** The side panel shows something that changed. */
  side?: boolean;
}

export type TableChangeListener = (change: TableChange) => void;

const listeners: TableChangeListener[] = [];

export function onTableChange(listener: TableChangeListener): void {
  listeners.push(listener);
}

/** The follow-ups of a change that is not saved: a live drag, a change of view mode. */
export function announceChange(change: TableChange): void {
  requestBoardFrame();
  for (const listener of listeners) listener(change);
}

/** A change of the table made by this user: follow-ups, undo step and save. */
export function commitChange(change: TableChange = {}): void {
  announceChange(change);
  routines.doSave();
}
