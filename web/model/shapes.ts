// What a usable stored record looks like, field by field, for the table's repair.
import {
  dictOf, either, flag, inRange, integer, listOf, nullable, number, object, oneOf, record, text,
  type Repairer, type Shape,
} from './repair';

const DROP = 'drop' as const;
const always = <T>(value: T) => (): T => structuredClone(value);

const view = record({ x: [number, DROP], y: [number, DROP], s: [number, DROP] });
const layer = oneOf('gm', 'decor');

export const token = record({
  id: [number, DROP],
  name: [text, always('Inconnu')],
  color: [text, always('#7d2018')],
  x: [number, always(0)],
  y: [number, always(0)],
  size: [inRange(Number.MIN_VALUE, Infinity), always(1)],
  hp: [number, always(10)],
  max: [number, always(10)],
  init: [number, always(0)],
  vision: [number, always(0)],
  hidden: [flag, always(false)],
  thp: number,
  dead: flag,
  pj: flag,
  owner: text,
  co: listOf(text),
  layer,
  rot: number,
  conds: listOf(text),
  condT: dictOf(number),
  fx: listOf(text),
  alpha: number,
  auraR: number,
  auraC: text,
  img: text,
  imgSrc: text,
  crop: object,
  frame: text,
  frameK: number,
  folder: text,
  sheet: object,
  sheetDnd: object,
  sheetCustom: object,
});

const segment: Shape = { id: [text, DROP], x1: [number, DROP], y1: [number, DROP], x2: [number, DROP], y2: [number, DROP] };
export const wall = record(segment);
export const door = record({ ...segment, open: [flag, always(false)] });
export const light = record({ id: [text, DROP], type: [text, always('torch')], x: [number, DROP], y: [number, DROP], r: [number, DROP] });

export const mapTile = record({
  id: [text, DROP],
  key: text,
  kind: [oneOf('img', 'demo'), always('img')],
  anim: oneOf('gif', 'video'),
  name: [text, always('')],
  x: [number, always(0)],
  y: [number, always(0)],
  w: [inRange(Number.MIN_VALUE, Infinity), DROP],
  h: [inRange(Number.MIN_VALUE, Infinity), DROP],
  scale: [inRange(Number.MIN_VALUE, Infinity), always(1)],
  ambient: number,
  pv: flag,
  ang: number,
  rot: number,
  fx: oneOf(true),
  fy: oneOf(true),
});

export const mark = record({
  id: [text, DROP],
  kind: [text, DROP],
  x: number,
  y: number,
  ex: number,
  ey: number,
  pts: listOf(number),
  color: text,
  text,
  sh: text,
  fx: text,
  owner: nullable(text),
  layer,
});

export const initiativeEntry = record({ id: [number, DROP], v: [nullable(number), always(null)] });
export const revealed = dictOf(oneOf(1));
export const backdrop: Repairer = either(flag, text);
export const weather = record({ type: [text, always('none')], k: [number, always(0.6)] });
export const EMPTY_WEATHER = { type: 'none', k: 0.6 };

const track = record({
  id: [text, DROP],
  key: [text, DROP],
  name: [text, always('')],
  vol: [number, always(0.6)],
  loop: [flag, always(true)],
  playing: [flag, always(false)],
});
export const sound = record({ loops: [dictOf(number), always({})], tracks: [listOf(track), always([])] });
export const EMPTY_SOUND = { loops: {}, tracks: [] };

const customSound = record({ id: [text, DROP], name: [text, always('')], key: [text, DROP] });
export const soundLibrary = record({
  over: [dictOf(record({ key: [text, DROP], name: [text, always('')] })), always({})],
  loops: [listOf(customSound), always([])],
  sfx: [listOf(customSound), always([])],
});

/** The per-scene fields as a scene entry that is not displayed may hold them. */
const sceneContent: Shape = {
  maps: listOf(mapTile),
  walls: listOf(wall),
  doors: listOf(door),
  sources: listOf(light),
  marks: listOf(mark),
  revealed,
  tokens: listOf(token),
  order: listOf(initiativeEntry),
  turn: integer,
  round: integer,
  ambient: number,
  backdrop,
  backdropAnim: oneOf('gif', 'video'),
  fog: flag,
  weather,
  sound,
};

export const scene = record({
  id: [text, DROP],
  name: [text, always('Scène')],
  pjPos: [dictOf(record({ x: [number, DROP], y: [number, DROP] })), always({})],
  view: [nullable(view), always(null)],
  trans: record({ title: text, sub: text, fx: text }),
  ...sceneContent,
});

const rulesRow = record({ key: [text, DROP], label: text, abbr: text, def: number, stat: text, color: text, max: number });
const rulesRows = listOf(rulesRow);
export const rulesSystem = record({
  id: text,
  name: text,
  die: text,
  mode: text,
  statBonus: text,
  init: text,
  attacks: flag,
  stats: rulesRows,
  vals: rulesRows,
  skills: rulesRows,
  res: rulesRows,
  fields: rulesRows,
  coins: rulesRows,
  texts: record({ desc: [text, always('')], feats: [text, always('')], inv: [text, always('')], notes: [text, always('')] }),
});

export const creature = record({
  id: [text, DROP],
  name: [text, always('')],
  en: text,
  fp: text,
  type: text,
  ac: number,
  hp: text,
  hpAvg: number,
  size: number,
  vision: number,
  color: text,
  srd: flag,
  sheet: object,
});

const critSound = record({ mode: [oneOf('', 'base', 'perso'), always('')], src: text, name: text });

const quest = record({
  id: [text, DROP],
  title: [text, always('')],
  status: [oneOf('active', 'done', 'failed'), always('active')],
  giver: [text, always('')],
  desc: [text, always('')],
  secret: [text, always('')],
  steps: [listOf(record({ text: [text, always('')], done: [flag, always(false)] })), always([])],
  visible: [flag, always(false)],
});

const npc = record({
  id: [text, DROP],
  name: [text, always('')],
  role: [text, always('')],
  att: [text, always('neutre')],
  desc: [text, always('')],
  secret: [text, always('')],
  visible: [flag, always(false)],
});

/** An entry whose visibility is unreadable stays private rather than showing to everyone. */
const journalEntry = record({
  id: [text, DROP],
  author: [nullable(text), always(null)],
  title: [text, always('Sans titre')],
  body: [text, always('')],
  visibility: [oneOf('all', 'gm', 'me'), always('gm')],
  created_at: [text, always('')],
  updated_at: [text, always('')],
});

/** The table's own fields; per-scene lists that are null wait for the table start-up's crypt. */
export const TABLE_SHAPE: Shape = {
  format: integer,
  tokens: [listOf(token), always([])],
  roster: [listOf(token), always([])],
  nextId: [integer, always(6)],
  maps: [listOf(mapTile), always(null)],
  walls: [listOf(wall), always(null)],
  doors: [listOf(door), always(null)],
  sources: [listOf(light), always(null)],
  marks: [listOf(mark), always([])],
  revealed: [revealed, always({})],
  order: [listOf(initiativeEntry), always([])],
  turn: [integer, always(-1)],
  round: [integer, always(0)],
  turnPos: nullable(record({ id: [number, DROP], x: [number, DROP], y: [number, DROP], r: [number, DROP] })),
  ambient: [number, always(0.7)],
  backdrop: [backdrop, always(false)],
  backdropAnim: oneOf('gif', 'video'),
  fog: [flag, always(false)],
  fogLOS: flag,
  expReset: number,
  weather: [weather, always(EMPTY_WEATHER)],
  sound: [sound, always(EMPTY_SOUND)],
  soundLib: [soundLibrary, always({ over: {}, loops: [], sfx: [] })],
  volume: [inRange(0, 1), always(0.7)],
  grid: [flag, always(true)],
  lights: [flag, always(true)],
  ink: [inRange(0, 3, integer), always(0)],
  scenes: listOf(scene),
  scene: text,
  partyScene: text,
  solo: dictOf(text),
  camLock: nullable(view),
  theme: text,
  system: nullable(rulesSystem),
  systemCustom: rulesSystem,
  srd: flag,
  customBeasts: [listOf(creature), always([])],
  beastRand: [flag, always(false)],
  rosterCopy: flag,
  folders: listOf(record({ id: [text, DROP], name: [text, always('')] })),
  frames: listOf(record({ id: [text, DROP], name: [text, always('')], src: [text, DROP] })),
  defFrame: text,
  hpRing: oneOf('gm', 'all'),
  showMove: flag,
  critSnd: record({ crit: critSound, fumble: critSound }),
  gmMacros: listOf(record({ name: [text, always('Jet')], f: [text, DROP] })),
  quests: listOf(quest),
  npcs: listOf(npc),
  journal: listOf(journalEntry),
};
