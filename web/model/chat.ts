// Records of the dice and the chat: what a roll gives, what a chat line holds. They travel as
// JSON (stored chat, message rows, peers), so they stay plain data with exactly these keys.

/** One rolled die; a reader of a stored die treats a missing `kept` as true. */
export interface RolledDie {
  /** Faces. */
  f: number;
  /** Value rolled. */
  v: number;
  /** Counted in the total (not dropped by keep-highest or keep-lowest). */
  kept: boolean;
}

/** Who speaks in the chat; a null speaker is the game master (the composer's choice "mj"). */
export interface Speaker {
  /** Speaking token's id; null for a player speaking as himself. */
  sid: number | null;
  name: string;
  color: string;
}

/** One labelled roll of a roll card. */
export interface RollPart {
  label: string;
  total: number;
  dice: RolledDie[];
  /** Natural d20, null without one. */
  nat: number | null;
  detail: string;
}

/** A target's verdict on a roll card, kept with the roll message. */
export interface TargetResult {
  /** Token id. */
  id: number;
  /** Token name at the time of the roll. */
  n: string;
  /** Hit, missed, or null when no armour class applies. */
  hit: boolean | null;
  crit?: boolean;
}

/** Message, emote, description, roll, group roll, image, ability, system; a line of another kind is never kept. */
export type ChatKind = 'msg' | 'emote' | 'desc' | 'roll' | 'groll' | 'img' | 'abil' | 'sys';
export type RollOutcome = 'crit' | 'ok' | 'fumble' | 'ko';

/** One line of the chat. */
export interface ChatMessage {
  /** What the line is. */
  type: ChatKind;
  /** Time posted, ms since the epoch. */
  t?: number;
  /** Sanitised HTML of a system line. */
  html?: string;
  /** Text as typed. */
  text?: string;
  /** Who speaks; null or absent is the game master. */
  sp?: Speaker | null;
  /** Whisper recipients' user ids; absent: everyone. */
  to?: string[];
  /** Their names as shown on the line. */
  toNames?: string[] | null;
  /** A hidden roll revealed to everyone. */
  revealed?: boolean;
  /** Roll card title and subtitle. */
  title?: string;
  sub?: string;
  /** Description of an ability line. */
  desc?: string;
  /** Short note under a roll card. */
  note?: string;
  /** Verdict of a d20 roll. */
  outcome?: RollOutcome | null;
  /** The rolls of a roll card. */
  parts?: RollPart[];
  /** Targets' verdicts. */
  tg?: TargetResult[];
  /** Damage total applied from the card. */
  dmg?: number;
  /** Image store key of an image line. */
  key?: string;
  /** Rows of a group roll: one per token. */
  rows?: unknown[];
  /** Row id of a received message; never written into the row's data. */
  _id?: number;
  /** Author's user id of a received message. */
  _a?: string;
  /** Written while the server could not be reached: shown, waiting to be sent; never written into a row. */
  _q?: boolean;
}
