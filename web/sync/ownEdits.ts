// A player's edits of his own tokens that the game master's table does not hold yet. They are
// kept in the browser, so that neither a reload nor a server drop loses one, laid again over
// every table the game master publishes until that table says it holds them, and numbered so
// that the game master applies each once, in the order his table receives them.
import { getOwnTokens, ownsToken } from '../core/helpers';
import { session } from '../core/session';
import type { TableState } from '../core/state';
import { isRecord } from '../model/repair';
import type { Token } from '../model/token';
import { applyEdit, checkedEdits, tokenEdits, type FieldEdit } from './fieldEdits';
import { MERGE_FIELDS } from './merge';
import { isTokenId } from './tokenFields';
import { tokenAnywhereToChange } from './tokenLists';

export const OWN_EDITS_PREFIX = 'tb-edits-';

/** One pending edit of one of the player's tokens. */
export interface OwnEdit extends FieldEdit {
  id: number;
  n: number;
}

/** A token's pending edits as a "mine" or a stored row carries them. */
export interface EditedToken {
  id: number;
  set: FieldEdit[];
}

/** Token and place → its latest pending edit. */
const pending = new Map<string, OwnEdit>();
/** The player's tokens as last written or received: what the next edits are told from. */
let shown = new Map<number, Token>();
let lastNumber = 0;

const placeKey = (id: number, path: readonly string[]): string => JSON.stringify([id, ...path]);

function storageKey(): string | null {
  const campaign = session.currentCampaign?.id;
  const user = session.currentUser?.id;
  return campaign && user ? `${OWN_EDITS_PREFIX}${campaign}:${user}` : null;
}

/** Numbers grow with time, so that those given after a reload still come after the earlier ones. */
function nextNumber(): number {
  lastNumber = Math.max(lastNumber + 1, Date.now());
  return lastNumber;
}

function store(): void {
  const key = storageKey();
  if (!key) return;
  try {
    if (pending.size) localStorage.setItem(key, JSON.stringify([...pending.values()]));
    else localStorage.removeItem(key);
  } catch {
    // A full storage keeps them for this page's life; the game master's table soon holds them.
  }
}

/** Takes edits in, a later one of a place replacing an earlier one. */
function keep(edits: readonly OwnEdit[]): void {
  for (const edit of edits) {
    const key = placeKey(edit.id, edit.p);
    if ((pending.get(key)?.n ?? -Infinity) <= edit.n) pending.set(key, edit);
    lastNumber = Math.max(lastNumber, edit.n);
  }
}

/** Edits read back from the browser or from a stored row, each checked as a peer's would be. */
export function restoreOwnEdits(id: unknown, raw: unknown): void {
  if (!isTokenId(id)) return;
  keep(checkedEdits(raw, MERGE_FIELDS).flatMap((edit) => (edit.n === undefined ? [] : [{ ...edit, id, n: edit.n }])));
}

/** At the table's opening: the edits this browser kept for this campaign and this player. */
export function loadOwnEdits(): void {
  pending.clear();
  const key = storageKey();
  let stored: unknown = null;
  try {
    stored = key ? JSON.parse(localStorage.getItem(key) ?? 'null') : null;
  } catch {
    stored = null;
  }
  if (!Array.isArray(stored)) return;
  for (const item of stored) if (isRecord(item)) restoreOwnEdits(item.id, [item]);
}

/** The player's tokens as they stand: the next edits are what changes from here. */
export function takeOwnSnapshot(): void {
  shown = new Map(getOwnTokens().map((token) => [token.id, structuredClone(token) as Token]));
}

/** Records what the player changed on his tokens since the last snapshot; true when anything did. */
export function noteOwnEdits(): boolean {
  const found: OwnEdit[] = [];
  for (const token of getOwnTokens()) {
    const before = shown.get(token.id);
    if (before) for (const edit of tokenEdits(before, token, MERGE_FIELDS)) found.push({ ...edit, id: token.id, n: nextNumber() });
  }
  takeOwnSnapshot();
  if (!found.length) return false;
  keep(found);
  store();
  return true;
}

/** The game master's table holds this player's edits up to the number it gives him: those are done. */
export function acknowledgeOwnEdits(taken: unknown): void {
  const me = session.currentUser?.id;
  const upTo = me && isRecord(taken) && typeof taken[me] === 'number' ? taken[me] : -Infinity;
  const before = pending.size;
  for (const [key, edit] of pending) if (edit.n <= upTo) pending.delete(key);
  if (pending.size !== before) store();
}

/** Lays the pending edits over a received table; those of a token no longer the player's are dropped. */
export function layOwnEdits(table: TableState): void {
  const before = pending.size;
  for (const [key, edit] of pending) {
    const token = tokenAnywhereToChange(table, edit.id);
    if (token && !ownsToken(token)) pending.delete(key);
    else if (token) applyEdit(token, edit);
  }
  if (pending.size !== before) store();
}

export function hasOwnEdits(): boolean {
  return pending.size > 0;
}

/** The pending edits by token, on the named fields only (all of them by default). */
export function editedTokens(fields: readonly string[] = MERGE_FIELDS): EditedToken[] {
  const byToken = new Map<number, FieldEdit[]>();
  for (const { id, p, v, n } of pending.values()) {
    if (!fields.includes(p[0]!)) continue;
    byToken.set(id, [...(byToken.get(id) ?? []), v === undefined ? { p, n } : { p, v, n }]);
  }
  return [...byToken].map(([id, set]) => ({ id, set }));
}
