// Records of the dice and the chat: what a roll gives, what a chat line holds. They travel as
// JSON (stored chat, message rows, peers), so they stay plain data with exactly these keys.

/** One rolled die; a reader of a stored die treats a missing `kept` as true. */
export interface RolledDie {
  f: number;
  v: number;
  kept: boolean;
}

export interface DiceRollResult {
  total: number;
  detail: string;
  /** The single kept die of the first d20 term keeping exactly one die; null without one. */
  nat: number | null;
  dice: RolledDie[];
}

/** Who speaks in the chat; a null speaker is the game master. */
export interface Speaker {
  sid: number | null;
  name: string;
  color: string;
}

export interface RollOptions {
  sp?: Speaker | null;
  title?: string;
  label?: string;
  under?: number | null;
  onDone?: (total: number) => void;
  nopool?: boolean;
}

export interface RollPart {
  label: string;
  total: number;
  dice: RolledDie[];
  nat: number | null;
  detail: string;
}

/** A target's verdict on a roll card, kept with the roll message. */
export interface TargetResult {
  id: number;
  n: string;
  hit: boolean | null;
  crit?: boolean;
}

export type ChatKind = 'msg' | 'emote' | 'desc' | 'roll' | 'groll' | 'img' | 'abil' | 'sys';
export type RollOutcome = 'crit' | 'ok' | 'fumble' | 'ko';

export interface ChatMessage {
  type: ChatKind | string;
  t?: number;
  html?: string;
  text?: string;
  sp?: Speaker | null;
  to?: string[];
  toNames?: string[] | null;
  revealed?: boolean;
  title?: string;
  sub?: string;
  desc?: string;
  note?: string;
  outcome?: RollOutcome | null;
  parts?: RollPart[];
  tg?: TargetResult[];
  dmg?: number;
  key?: string;
  rows?: unknown[];
  /** Row id of a received message; never written into the row's data. */
  _id?: number;
  /** Author's user id of a received message. */
  _a?: string;
}

export interface InitiativeEntry {
  [field: string]: unknown;
}
