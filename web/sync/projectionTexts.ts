// The players' projection kept as text, token by token and key by key, and what a publication
// sends of it: the tokens and keys that differ from the previous publication, not the whole.
// Pure: the caller makes the projections and keeps the texts.
import type { TableChange } from '../core/table-changes';
import type { Raw } from '../model/repair';
import type { PublicState } from './projection';
import { mayHaveChanged } from './projectionParts';
import { sameAsJson } from './sameAsJson';

const TOKENS_KEY = 'tokens';

/** A projection as text. An absent key and a null one read the same. */
export interface ProjectionTexts {
  /** The shown scene's id: another scene is another projection, sent whole. */
  scene: unknown;
  tokens: Map<number, string>;
  /** Token ids in drawing order. */
  order: number[];
  keys: Map<string, string>;
  /**
   * Each text read back once it was written: a later save compares the live values with these
   * instead of writing every text again (a save nobody described reads them all). Absent: not read yet.
   */
  tokenCopies: Map<number, unknown>;
  keyCopies: Map<string, unknown>;
}

/** What changes noted since the last publication may have touched. */
export interface Touched {
  tokens: Set<number>;
  /** Tokens a peer's request changed: sent even when equal, so that his page ends on the game master's version. */
  forced: Set<number>;
  keys: Set<string>;
}

export function emptyTouched(): Touched {
  return { tokens: new Set(), forced: new Set(), keys: new Set() };
}

function textOf(value: unknown): string {
  return JSON.stringify(value) ?? 'null';
}

function tokensOf(projection: PublicState): Raw[] {
  return Array.isArray(projection.tokens) ? (projection.tokens as Raw[]) : [];
}

export function projectionTexts(projection: PublicState): ProjectionTexts {
  const texts: ProjectionTexts = { scene: projection.scene, tokens: new Map(), order: [], keys: new Map(), tokenCopies: new Map(), keyCopies: new Map() };
  for (const token of tokensOf(projection)) {
    texts.tokens.set(token.id as number, textOf(token));
    texts.order.push(token.id as number);
  }
  for (const [key, value] of Object.entries(projection)) if (key !== TOKENS_KEY) texts.keys.set(key, textOf(value));
  return texts;
}

export function copyTexts(texts: ProjectionTexts): ProjectionTexts {
  return {
    scene: texts.scene,
    tokens: new Map(texts.tokens),
    order: [...texts.order],
    keys: new Map(texts.keys),
    tokenCopies: new Map(texts.tokenCopies),
    keyCopies: new Map(texts.keyCopies),
  };
}

/**
 * Keeps `value` as the text of `id`; true when that text changed. The value is first compared with
 * what its text reads back as, and only a different one is written out (and read back for the next time).
 */
function noteValue<K>(texts: Map<K, string>, copies: Map<K, unknown>, id: K, value: unknown): boolean {
  if (copies.has(id) && sameAsJson(value, copies.get(id))) return false;
  const text = textOf(value);
  copies.set(id, JSON.parse(text));
  if (text === (texts.get(id) ?? 'null')) return false;
  texts.set(id, text);
  return true;
}

/**
 * Brings `current` up to `projection`, reading only what `change` may have touched: the tokens it
 * names (all of them for a whole or scene change) and the keys of its parts.
 */
export function noteChange(current: ProjectionTexts, projection: PublicState, change: TableChange, touched: Touched): void {
  current.scene = projection.scene;
  const tokens = tokensOf(projection);
  const named = change.tokens;
  const ids =
    change.whole || change.scene || named === 'all'
      ? new Set([...current.tokens.keys(), ...tokens.map((token) => token.id as number)])
      : new Set<number>(named ?? []);
  if (ids.size) {
    const byId = new Map(tokens.map((token) => [token.id as number, token]));
    for (const id of ids) {
      const token = byId.get(id);
      if (token) noteValue(current.tokens, current.tokenCopies, id, token);
      else {
        current.tokens.delete(id);
        current.tokenCopies.delete(id);
      }
      touched.tokens.add(id);
    }
  }
  // A token brought to the front names only itself: the order is read whole, without any text.
  current.order = tokens.map((token) => token.id as number);
  const keys = new Set([...Object.keys(projection), ...current.keys.keys()]);
  keys.delete(TOKENS_KEY);
  for (const key of keys) {
    if (!mayHaveChanged(key, change)) continue;
    if (noteValue(current.keys, current.keyCopies, key, projection[key])) touched.keys.add(key);
  }
}

function sameList(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((id, at) => id === b[at]);
}

/**
 * How a page holding `before` gets the drawing order `after`: nothing when it is the same; where
 * the touched tokens go when the others kept their order and they are few; else the whole order.
 */
function orderChange(before: readonly number[], after: readonly number[], placed: ReadonlySet<number>): string | null {
  if (sameList(before, after)) return null;
  const present = new Set(after);
  const keptBefore = before.filter((id) => present.has(id) && !placed.has(id));
  const keptAfter = after.filter((id) => !placed.has(id));
  if (placed.size * 2 >= after.length || !sameList(keptBefore, keptAfter)) return `"ids":${JSON.stringify(after)}`;
  return `"o":${JSON.stringify(after.flatMap((id, at) => (placed.has(id) ? [[id, at]] : [])))}`;
}

/**
 * The change from `published` to `current` as the text of a delta, or null when players would see
 * nothing new. Fields: `sc` the scene, `t` tokens to add or replace, `rm` token ids to remove,
 * `o` [id, index] placements or `ids` the whole drawing order, `k` keys to replace (null: gone).
 */
export function deltaText(published: ProjectionTexts, current: ProjectionTexts, touched: Touched): string | null {
  const upserted: string[] = [];
  const removed: number[] = [];
  const placed = new Set<number>();
  for (const id of touched.tokens) {
    const now = current.tokens.get(id);
    const before = published.tokens.get(id);
    if (now === undefined) {
      if (before !== undefined) removed.push(id);
      continue;
    }
    placed.add(id);
    if (now !== before || touched.forced.has(id)) upserted.push(now);
  }
  const keys = [...touched.keys].filter((key) => (current.keys.get(key) ?? 'null') !== (published.keys.get(key) ?? 'null'));
  const order = orderChange(published.order, current.order, placed);
  if (!upserted.length && !removed.length && !keys.length && order === null) return null;
  const fields = [`"sc":${textOf(current.scene)}`];
  if (upserted.length) fields.push(`"t":[${upserted.join(',')}]`);
  if (removed.length) fields.push(`"rm":${JSON.stringify(removed)}`);
  if (order !== null) fields.push(order);
  if (keys.length) fields.push(`"k":{${keys.map((key) => `${JSON.stringify(key)}:${current.keys.get(key) ?? 'null'}`).join(',')}}`);
  return `{${fields.join(',')}}`;
}
