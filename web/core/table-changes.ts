// The one write path of the table: every change, made here or received, is applied by
// `changeTable`, which then tells every registered view what changed in one record. A local
// change is then saved (with its undo step); a received one is saved only when asked (the game
// master keeping a player's merged edit), and never as an undo step.
import { requestBoardFrame } from './board-frames';
import { tokenById, tokenToChange } from './helpers';
import { routines } from './routines';
import type { Token } from '../model/token';
import { writableTable, type TableState } from './state';

/** Where a change comes from: this user, or another participant through the network. */
export type ChangeOrigin = 'local' | 'remote';

/** Which parts of the table a change touched; a view reads it to see whether it is concerned. */
export interface TableChange {
  /** Tokens whose record changed (board or reserve), by id; `all` when the lists themselves changed. */
  tokens?: readonly number[] | 'all';
  /** The initiative order, the turn, the round or where the turn began. */
  order?: boolean;
  /** Templates, strokes, notes and lasting zones. */
  marks?: boolean;
  /** Walls, doors or placed maps: what the line of sight is cast against. */
  geometry?: boolean;
  /** Lights, darkness and the lighting switch. */
  lights?: boolean;
  /** What tokens see or the fog shows: fog switches, revealed cells, exploration reset, sight. */
  fog?: boolean;
  /** Maps' pictures, the backdrop. */
  maps?: boolean;
  /** The scenes, the displayed scene, where the party is, the camera lock. */
  scene?: boolean;
  /** Weather, sounds and the sound library. */
  ambience?: boolean;
  /** Table options: grid, theme, rules system, frames, shortcuts, bestiary options. */
  settings?: boolean;
  /** Creatures, quests, non-player characters and journal entries kept in the table. */
  notebook?: boolean;
  /** The whole table was replaced (undo, redo, a loaded, imported or received table). */
  whole?: boolean;
}

/** Everything a scene holds at the table's top level: what showing another scene changes. */
export const SCENE_SWITCH: Readonly<TableChange> = {
  tokens: 'all', order: true, marks: true, geometry: true, lights: true, fog: true, maps: true, scene: true, ambience: true,
};

/** One applied change as the views receive it. */
export interface ChangeRecord extends TableChange {
  readonly origin: ChangeOrigin;
}

export interface ChangeOptions {
  /** Default `local`. */
  origin?: ChangeOrigin;
  /**
   * Whether the table is saved after the change. Default: a local change is, a received one is
   * not. A live gesture (a drag in progress, a mode of view) passes false; the game master
   * keeping a player's edit passes true, and it is saved without an undo step.
   */
  save?: boolean;
}

export type TableChangeListener = (change: ChangeRecord) => void;

const listeners: TableChangeListener[] = [];

/** Registers a view's refresh; each feature registers its own in its `install()`. */
export function onTableChange(listener: TableChangeListener): void {
  listeners.push(listener);
}

/** Whether the record touches one of the given tokens (any token when none is given). */
export function touchesTokens(change: TableChange, ids?: readonly (number | null | undefined)[]): boolean {
  if (change.whole || change.tokens === 'all') return true;
  if (!change.tokens?.length) return false;
  if (!ids) return true;
  const touched = change.tokens;
  return ids.some((id) => id !== null && id !== undefined && touched.includes(id));
}

let depth = 0;
/** The origin of the outermost change being applied. */
let outerOrigin: ChangeOrigin = 'local';
let pending: ChangeRecord[] = [];
let saves: (ChangeOrigin | null)[] = [];
let savingReceived = false;
let savingRecord: ChangeRecord | null = null;

/** Whether the save running now keeps a received change: the undo history takes it as a baseline, not a step. */
export function savingReceivedChange(): boolean {
  return savingReceived;
}

/** The change whose save runs now; null for a save made outside the write path. */
export function changeBeingSaved(): ChangeRecord | null {
  return savingRecord;
}

/** One record for several: every part any of them touched, local when any of them is. */
export function mergedRecords(records: readonly ChangeRecord[]): ChangeRecord {
  if (records.length === 1) return records[0]!;
  const out: Record<string, unknown> = { origin: records.some((r) => r.origin === 'local') ? 'local' : 'remote' };
  const ids = new Set<number>();
  let allTokens = false;
  for (const record of records) {
    for (const [key, value] of Object.entries(record)) if (key !== 'origin' && key !== 'tokens' && value) out[key] = true;
    if (record.tokens === 'all') allTokens = true;
    else for (const id of record.tokens ?? []) ids.add(id);
  }
  if (allTokens) out.tokens = 'all';
  else if (ids.size) out.tokens = [...ids];
  return out as unknown as ChangeRecord;
}

function save(record: ChangeRecord, origins: readonly (ChangeOrigin | null)[]): void {
  const received = !origins.includes('local');
  if (received && !origins.includes('remote')) return;
  savingRecord = record;
  savingReceived = received;
  try {
    routines.doSave();
  } finally {
    savingRecord = null;
    savingReceived = false;
  }
}

/**
 * Applies a change of the table: `mutate` receives the table writable; then every view hears
 * one record of what changed, and the table is saved as `options` says. A change made while
 * another is being applied (a nested writer's) joins it: the views hear one record and the
 * table is saved once. Inside a received change a nested writer's change is received too (a
 * peer's request carried out by the feature it concerns): saved, if it asks, without an undo step.
 */
export function changeTable(change: TableChange, mutate?: (table: TableState) => void, options: ChangeOptions = {}): void {
  const asked = options.origin ?? 'local';
  if (depth === 0) outerOrigin = asked;
  const origin = outerOrigin === 'remote' ? 'remote' : asked;
  depth++;
  try {
    mutate?.(writableTable);
  } finally {
    depth--;
  }
  pending.push({ ...change, origin });
  saves.push((options.save ?? asked === 'local') ? origin : null);
  if (depth > 0) return;
  const record = mergedRecords(pending);
  const origins = saves;
  pending = [];
  saves = [];
  requestBoardFrame();
  // What others see of a change to be saved leaves before this page's own views follow it: on a
  // large table they take far longer than the publication.
  if (origins.some((origin) => origin !== null)) routines.publishChanges(record);
  for (const listener of listeners) listener(record);
  save(record, origins);
}

/**
 * Applies `mutate` to the token of that id, board or reserve; the record names it, with `parts`.
 * A token that is gone changes nothing and nothing is recorded: false.
 */
export function changeToken(
  id: number,
  parts: TableChange,
  mutate: (token: Token, table: TableState) => void,
  options: ChangeOptions = {},
): boolean {
  if (!tokenById(id)) return false;
  changeTable(
    { ...parts, tokens: [id] },
    (table) => {
      const token = tokenToChange(table, id);
      if (token) mutate(token, table);
    },
    options,
  );
  return true;
}
