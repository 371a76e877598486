// The undo history: whole serialized tables compared as texts, grouped into steps by time.

export const UNDO_MAX = 60;
/** A change at most this long after the previous recorded one joins its step. */
export const UNDO_GROUP_MS = 700;

export interface UndoHistory {
  /** Undo steps, oldest first. */
  undo: string[];
  /** Redo steps, the next one last. */
  redo: string[];
  /** The table as it stood after the last recorded change. */
  last: string | null;
  /** When a recorded change last moved the baseline; 0 after a reset, an undo or a redo. */
  t: number;
  applying: boolean;
  /** True while a merge of players' changes saves: it moves the baseline without a step. */
  remote: boolean;
  MAX: number;
}

export function createUndoHistory(): UndoHistory {
  return { undo: [], redo: [], last: null, t: 0, applying: false, remote: false, MAX: UNDO_MAX };
}

/** Records a saved table; tells whether the steps changed, so the buttons need a refresh. */
export function recordStep(history: UndoHistory, text: string, now: number): boolean {
  if (history.applying) return false;
  if (history.last === null || history.remote) {
    history.last = text;
    return false;
  }
  if (text === history.last) return false;
  if (now - history.t > UNDO_GROUP_MS) {
    history.undo.push(history.last);
    if (history.undo.length > history.MAX) history.undo.shift();
  }
  history.redo.length = 0;
  history.last = text;
  history.t = now;
  return true;
}

/** Moves one step from `from` to be applied, keeping the current table on `to`; null when empty. */
function takeStep(history: UndoHistory, from: string[], to: string[], current: string): string | null {
  const entry = from.pop();
  if (entry === undefined) return null;
  to.push(current);
  history.last = entry;
  history.t = 0;
  return entry;
}

export function takeUndo(history: UndoHistory, current: string): string | null {
  return takeStep(history, history.undo, history.redo, current);
}

export function takeRedo(history: UndoHistory, current: string): string | null {
  return takeStep(history, history.redo, history.undo, current);
}

export function resetHistory(history: UndoHistory, baseline: string): void {
  history.undo.length = 0;
  history.redo.length = 0;
  history.last = baseline;
  history.t = 0;
}
