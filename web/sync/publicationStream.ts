// The game master's publications as a numbered stream. The first, and the first of another scene,
// is the whole projection; each later one is a delta: what changed of the projection since the
// one before, read only where the table's change records say something changed. Changes are noted
// at each save, from the live table the save was just made of.
import { state } from '../core/state';
import { mergedRecords, type ChangeRecord } from '../core/table-changes';
import type { Raw } from '../model/repair';
import { publicState, type PublicState } from './projection';
import { copyTexts, deltaText, emptyTouched, noteChange, projectionTexts, type ProjectionTexts } from './projectionTexts';
import type { PublicationLabel } from './publicationLabel';

const STREAM = typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`;

let number = 0;
/** What players were last sent; null before the first publication. */
let published: ProjectionTexts | null = null;
/** The projection as of the last save, kept up to date from the changes. */
let current: ProjectionTexts | null = null;
let touched = emptyTouched();
let unsaved: ChangeRecord[] = [];
/** Whether a change was announced in this turn: a save through the write path follows its change at once. */
let announced = false;
/** Records already noted, published before the views heard them. */
const notedAhead = new WeakSet<ChangeRecord>();

/** Every change of the table, until the next save notes what it did to the projection. */
export function keepChangeRecord(record: ChangeRecord): void {
  if (!current || notedAhead.has(record)) return;
  unsaved.push(record);
  if (announced) return;
  announced = true;
  queueMicrotask(() => (announced = false));
}

/**
 * At a save of the game master: the changes since the previous one, read on the live table. A
 * change about to be saved comes as `record`, before the views hear it. A save no change
 * announced (a table written by hand from the console or a test) may have changed anything.
 */
export function noteSavedChanges(record?: ChangeRecord): void {
  if (!current) return;
  if (record) {
    keepChangeRecord(record);
    notedAhead.add(record);
  }
  const change = announced ? mergedRecords(unsaved) : { whole: true };
  const remote = unsaved.filter((record) => record.origin === 'remote');
  unsaved = [];
  const projection = publicState(state as unknown as Raw);
  noteChange(current, projection, change, touched);
  // A peer's request is answered with its tokens as the game master's table holds them.
  for (const record of remote) if (Array.isArray(record.tokens)) for (const id of record.tokens) if (current.tokens.has(id)) touched.forced.add(id);
}

export function currentLabel(): PublicationLabel {
  return { e: STREAM, n: number };
}

/** Whether the next publication must be whole: none yet, or the party went to another scene. */
export function needsWholePublication(): boolean {
  return !published || !current || current.scene !== published.scene;
}

/** A whole publication of `projection`: the next deltas are told from it. */
export function startFrom(projection: PublicState): PublicationLabel {
  published = projectionTexts(projection);
  current = copyTexts(published);
  touched = emptyTouched();
  unsaved = [];
  number++;
  return currentLabel();
}

/** The next delta, numbered; null when players would see nothing new. */
export function nextDelta(): { label: PublicationLabel; text: string } | null {
  if (!published || !current) return null;
  const text = deltaText(published, current, touched);
  touched = emptyTouched();
  if (text === null) return null;
  published = current;
  current = copyTexts(published);
  number++;
  return { label: currentLabel(), text };
}
