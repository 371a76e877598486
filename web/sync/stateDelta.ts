// A published delta on a player's page: read from the hostile text the channel brings, and laid
// over the table it was made for. Pure apart from the table it is given.
import type { TableChange } from '../core/table-changes';
import type { TableState } from '../core/state';
import { linkDisplayedScene } from '../model/normalize';
import { isRecord, repairRecord, type Raw } from '../model/repair';
import { TABLE_SHAPE, token as repairToken } from '../model/shapes';
import type { Token } from '../model/token';
import { partsOfKey, ROSTER_KEY } from './projectionParts';
import { isTokenId } from './tokenFields';

/** What changed of the projection of scene `sc`; the fields of `deltaText`. */
export interface StateDelta {
  sc: string;
  t: Token[];
  rm: number[];
  o: [number, number][];
  ids: number[] | null;
  k: Raw;
}

/** Never replaced by a delta: the tokens come by id, and another scene comes as a whole table. */
const NOT_BY_KEY: ReadonlySet<string> = new Set(['tokens', 'scene', 'partyScene', '__proto__']);

function ids(value: unknown): number[] {
  return Array.isArray(value) ? value.filter(isTokenId) : [];
}

function placements(value: unknown): [number, number][] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is [number, number] => Array.isArray(entry) && isTokenId(entry[0]) && Number.isInteger(entry[1]) && entry[1] >= 0,
  );
}

/** The delta a text holds, its tokens and keys repaired as a whole table's would be; null when it holds none. */
export function readDelta(text: unknown): StateDelta | null {
  if (typeof text !== 'string') return null;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(raw) || typeof raw.sc !== 'string') return null;
  const tokens = (Array.isArray(raw.t) ? raw.t : []).map(repairToken).filter((token): token is Token => token !== undefined);
  const keys: Raw = {};
  if (isRecord(raw.k)) {
    for (const key of Object.keys(raw.k)) {
      if (NOT_BY_KEY.has(key)) continue;
      const field = TABLE_SHAPE[key];
      // A key the repair does not know is kept as sent, as a whole table's would be.
      const repaired = field ? repairRecord({ [key]: raw.k[key] }, { [key]: field }) : { [key]: raw.k[key] };
      keys[key] = repaired && Object.hasOwn(repaired, key) ? repaired[key] : undefined;
    }
  }
  return { sc: raw.sc, t: tokens, rm: ids(raw.rm), o: placements(raw.o), ids: Array.isArray(raw.ids) ? ids(raw.ids) : null, k: keys };
}

const seesOrIsCharacter = (token: { vision?: number; pj?: boolean } | undefined): boolean => !!(token?.vision || token?.pj);

/** Which parts of the table `delta` changes, told from the table before it (`tokens`, board tokens). */
export function changeOfDelta(delta: StateDelta, tokens: readonly { id: number; vision?: number; pj?: boolean }[]): TableChange {
  const change: Record<string, unknown> = {};
  for (const key of Object.keys(delta.k)) for (const part of partsOfKey(key)) change[part] = true;
  const named = new Set([...delta.t.map((token) => token.id), ...delta.rm, ...delta.o.map(([id]) => id), ...(delta.ids ?? [])]);
  if (delta.ids || Object.hasOwn(delta.k, ROSTER_KEY)) change.tokens = 'all';
  else if (named.size) change.tokens = [...named];
  // As for a move: what a seeing token or a character changes, the fog shows.
  const before = new Map(tokens.map((token) => [token.id, token]));
  if (delta.t.some(seesOrIsCharacter) || [...named].some((id) => seesOrIsCharacter(before.get(id)))) change.fog = true;
  return change as TableChange;
}

/** The board's tokens after the delta, in its drawing order. */
function nextTokens(current: readonly Token[], delta: StateDelta): Token[] {
  const gone = new Set(delta.rm);
  const byId = new Map<number, Token>();
  for (const token of current) if (!gone.has(token.id)) byId.set(token.id, token);
  const added: Token[] = [];
  for (const token of delta.t) {
    if (!byId.has(token.id)) added.push(token);
    byId.set(token.id, token);
  }
  if (delta.ids) return delta.ids.flatMap((id) => byId.get(id) ?? []);
  const placed = new Map(delta.o);
  const out = current.filter((token) => byId.has(token.id) && !placed.has(token.id)).map((token) => byId.get(token.id)!);
  out.push(...added.filter((token) => !placed.has(token.id)));
  for (const [id, at] of [...placed].sort((a, b) => a[1] - b[1])) {
    const token = byId.get(id);
    if (token) out.splice(Math.min(at, out.length), 0, token);
  }
  return out;
}

/**
 * Lays `delta` over the table of a page that holds the published projection of its scene.
 * `prepare` brings each received token's sheet in line with the table's rules.
 */
export function applyDelta(table: TableState, delta: StateDelta, prepare: (token: Token) => void): void {
  const top = table as unknown as Raw;
  const shown = table.scenes?.find((scene) => scene.id === table.scene) as Raw | undefined;
  for (const key of Object.keys(delta.k)) {
    if (delta.k[key] !== undefined) top[key] = delta.k[key];
    else {
      delete top[key];
      if (shown) delete shown[key];
    }
  }
  for (const token of delta.t) prepare(token);
  if (Object.hasOwn(delta.k, ROSTER_KEY)) for (const token of table.roster ?? []) prepare(token);
  table.tokens = nextTokens(table.tokens, delta);
  // The displayed scene's entry shares the top level's lists, the new ones included.
  linkDisplayedScene(table);
}
