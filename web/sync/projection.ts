// What players and spectators receive of the game master's table: one scene, without anything
// the game master keeps to himself. Pure: made from a parsed save, or from the live table by a
// caller that keeps only text of it (owned tokens and lists are the input's own objects).
import { SCENE_KEYS } from '../model/scene';
import type { Raw } from '../model/repair';

/** The campaign options the board and the sheets of players need. */
const OPTION_KEYS = [
  'system', 'theme', 'fogLOS', 'expReset', 'turnPos', 'showMove', 'hpRing', 'frames', 'defFrame',
  'critSnd', 'camLock', 'grid', 'lights', 'ink', 'soundLib', 'nextId',
] as const;

/** The player-visible table of one scene: a plain object of the serialized form. */
export type PublicState = Raw;

const GM_LAYER = 'gm';
const NOTE_KIND = 'note';

function list(value: unknown): Raw[] {
  return Array.isArray(value) ? value.filter((item): item is Raw => !!item && typeof item === 'object') : [];
}

function findEntry(table: Raw, id: unknown): Raw | undefined {
  return list(table.scenes).find((scene) => scene.id === id);
}

// An empty owner is the game master's, like no owner at all.
function isOwned(token: Raw): boolean {
  return typeof token.owner === 'string' && token.owner !== '';
}

function reducedSheet(sheet: unknown): Raw {
  const full = sheet && typeof sheet === 'object' ? (sheet as Raw) : {};
  if (full.kind === 'custom') {
    const fields = full.fields && typeof full.fields === 'object' ? (full.fields as Raw) : {};
    return { kind: 'custom', fields: Object.fromEntries(Object.entries(fields).slice(0, 2)) };
  }
  return { cls: full.cls || '', level: full.level || 1, race: full.race || '', ac: full.ac };
}

/** What players may know of a token: an owned one whole, another with an identity-only sheet. */
function publicToken(token: Raw): Raw {
  if (isOwned(token)) return token;
  const { sheetDnd: _dnd, sheetCustom: _custom, ...copy } = token;
  return { ...copy, sheet: reducedSheet(token.sheet) };
}

function withoutSecret(entries: unknown): Raw[] {
  return list(entries)
    .filter((entry) => entry.visible === true)
    .map(({ secret: _secret, ...shown }) => shown);
}

/**
 * The projection for scene `sceneId`, else the party's scene, else the displayed one. The input
 * is not changed; tokens with an owner are the input's own objects.
 */
export function publicState(table: Raw, sceneId?: string): PublicState {
  const shownId = sceneId ?? table.partyScene ?? table.scene;
  const entry = findEntry(table, shownId);
  const source = shownId === table.scene || !entry ? table : entry;
  const out: Raw = {};
  for (const key of OPTION_KEYS) if (key in table) out[key] = table[key];
  out.system = table.system ?? null;
  out.theme = table.theme || 'fantasy';
  out.expReset = table.expReset || 0;
  out.camLock = table.camLock ?? null;
  for (const key of SCENE_KEYS) if (key in source) out[key] = source[key];
  out.scene = shownId;
  out.partyScene = shownId;
  out.scenes = [{ id: shownId, name: typeof entry?.name === 'string' ? entry.name : '', trans: entry?.trans }];

  const tokens = list(source.tokens)
    .filter((token) => token.hidden !== true && token.layer !== GM_LAYER)
    .map(publicToken);
  out.tokens = tokens;
  out.marks = list(source.marks).filter((mark) => mark.kind !== NOTE_KIND && mark.layer !== GM_LAYER);

  const shownIds = new Set(tokens.map((token) => token.id));
  const order = list(source.order);
  const turn = typeof source.turn === 'number' ? source.turn : -1;
  const current = turn >= 0 && turn < order.length ? order[turn].id : undefined;
  const keptOrder = order.filter((slot) => shownIds.has(slot.id));
  out.order = keptOrder;
  out.turn = current === undefined ? -1 : keptOrder.findIndex((slot) => slot.id === current);

  out.roster = list(table.roster).filter(isOwned);
  out.quests = withoutSecret(table.quests);
  out.npcs = withoutSecret(table.npcs);
  return out;
}

/** The projection of a pending serialized table for the party's scene, as text: a change of it is a change players must receive. */
export function pubJ(pending: string): string {
  return JSON.stringify(publicState(JSON.parse(pending) as Raw));
}
