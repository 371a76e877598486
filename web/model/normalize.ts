// The one repair of a table, whatever brought it: stored, legacy, imported, undone or received.
import { isRecord, ownFields, repairRecord, type Raw } from './repair';
import { SCENE_KEYS, type Scene } from './scene';
import { TABLE_SHAPE } from './shapes';
import { DEMO_CHARACTERS, type TableState } from './table';
import type { Token } from './token';

/** The format this page writes; a table of an older one goes through the upgrades after it. */
export const TABLE_FORMAT = 1;

const FIRST_SCENE_ID = 'sc1';

/**
 * Upgrade n turns a table of format n into one of format n + 1. They run on the raw table before
 * its fields are repaired, so each reads its fields defensively.
 */
const UPGRADES: readonly ((table: Raw) => Raw)[] = [
  // 0 → 1: tables saved before scenes existed held the demonstration crypt, and did not mark its
  // player characters.
  (table) => {
    if (Array.isArray(table.scenes) && table.scenes.length > 0) return table;
    const tokens = Array.isArray(table.tokens) ? table.tokens : [];
    return {
      ...table,
      scenes: [{ id: FIRST_SCENE_ID, name: 'La Crypte des Gobelins', pjPos: {}, view: null }],
      scene: FIRST_SCENE_ID,
      partyScene: FIRST_SCENE_ID,
      tokens: tokens.map((token: unknown) =>
        isRecord(token) && typeof token.pj !== 'boolean' ? { ...ownFields(token), pj: DEMO_CHARACTERS.includes(token.name as string) } : token,
      ),
    };
  },
];

function formatOf(table: Raw): number {
  const format = table.format;
  return Number.isInteger(format) && (format as number) > 0 ? (format as number) : 0;
}

function highestTokenId(table: TableState): number {
  const lists = [table.tokens, table.roster, ...(table.scenes ?? []).map((scene) => scene.tokens ?? [])];
  return Math.max(0, ...lists.flatMap((tokens: Token[]) => tokens.map((token) => token.id)));
}

/**
 * The displayed scene's entry shares the top level's per-scene values. A table that lost its
 * scenes gets a first one named after the displayed id.
 */
export function linkDisplayedScene(table: TableState): void {
  if (!table.scenes || table.scenes.length === 0) {
    table.scenes = [{ id: table.scene || FIRST_SCENE_ID, name: 'Scène 1', pjPos: {}, view: null }];
  }
  const shown: Scene = table.scenes.find((scene) => scene.id === table.scene) ?? table.scenes[0];
  table.scene = shown.id;
  const entry = shown as unknown as Raw;
  const top = table as unknown as Raw;
  for (const key of SCENE_KEYS) if (top[key] !== undefined && top[key] !== null) entry[key] = top[key];
  if (!table.scenes.some((scene) => scene.id === table.partyScene)) table.partyScene = table.scene;
}

/**
 * A usable table from anything: wrong types are repaired or dropped, never thrown, and the input
 * is left as it was. Token sheets are not touched: they follow the table's rules, which their
 * own normaliser knows.
 */
export function normalizeTable(raw: unknown): TableState {
  let table: Raw = isRecord(raw) ? ownFields(raw) : {};
  const format = formatOf(table);
  for (let step = format; step < UPGRADES.length; step++) table = UPGRADES[step](table);
  const repaired = repairRecord(table, TABLE_SHAPE) as unknown as TableState;
  repaired.format = Math.max(format, TABLE_FORMAT);
  linkDisplayedScene(repaired);
  repaired.nextId = Math.max(repaired.nextId, highestTokenId(repaired) + 1);
  return repaired;
}
