// The token record and its sheets. Fields that are absent take the defaults described with them
// where they are read; the JSON form of a token is what saves, files and peers exchange.

export type StatKey = 'for' | 'dex' | 'con' | 'int' | 'sag' | 'cha';
export type TokenLayer = 'gm' | 'decor';

export interface Attack {
  name: string;
  stat: StatKey;
  hit: number;
  dmg: string;
  dbonus: number;
  type: string;
  nomod?: boolean;
  [extra: string]: unknown;
}

/** A D&D 5e sheet. */
export interface CharacterSheet {
  kind?: undefined;
  cls: string;
  sub?: string;
  level: number;
  race: string;
  bg: string;
  ac: number;
  speed: number;
  stats: Record<StatKey, number>;
  saves: Partial<Record<StatKey, boolean>>;
  skills: Record<string, number>;
  attacks: Attack[];
  coins: Record<string, number>;
  feats: string;
  inv: string;
  notes: string;
  [extra: string]: unknown;
}

/** A sheet of a custom rules system. */
export interface CustomSheet {
  kind: 'custom';
  [extra: string]: unknown;
}

export interface Token {
  id: number;
  name: string;
  color: string;
  x: number;
  y: number;
  size: number;
  hp: number;
  max: number;
  init: number;
  vision: number;
  hidden: boolean;
  thp?: number;
  dead?: boolean;
  pj?: boolean;
  owner?: string;
  co?: string[];
  layer?: TokenLayer;
  rot?: number;
  conds?: string[];
  condT?: Record<string, number>;
  fx?: string[];
  alpha?: number;
  auraR?: number;
  auraC?: string;
  img?: string;
  imgSrc?: string;
  crop?: { sx: number; sy: number; sw: number };
  frame?: unknown;
  frameK?: number;
  folder?: string;
  sheet?: CharacterSheet | CustomSheet;
  sheetDnd?: CharacterSheet;
  sheetCustom?: CustomSheet;
}
