// Records of the campaign's options and notebooks that the table holds beside its scenes.
import type { CharacterSheet, CustomSheet } from './token';

/** A string naming a frame: "" none, "b:" + key a built-in frame, anything else an imported frame's URL. */
export type FrameRef = string;

/** A frame imported for the table. */
export interface TokenFrame {
  /** `makeId`("fr"). */
  id: string;
  /** The imported file's name without its last extension. */
  name: string;
  /** Its image URL, which is also the `FrameRef` selecting it. */
  src: string;
}

/** A folder of the reserve. */
export interface RosterFolder {
  /** `makeId`("f"). */
  id: string;
  /** At most 40 characters. */
  name: string;
}

/** A roll shortcut. */
export interface RollShortcut {
  /** At most 24 characters; "Jet" when saved empty. */
  name: string;
  /** The formula as typed, not empty. */
  f: string;
}

/** A row of a custom rules system: characteristic, fixed value, skill, gauge or text field. */
export interface RulesRow {
  /** Made once by the editor, never changed: sheets store their values by it. */
  key: string;
  label?: string;
  /** Abbreviation used in formulas (characteristics and fixed values). */
  abbr?: string;
  /** Starting value (characteristics and fixed values). */
  def?: number;
  /** Linked characteristic's key (skills). */
  stat?: string;
  /** Colour (gauges). */
  color?: string;
  /** Starting maximum (gauges). */
  max?: number;
}

/** A rules system of the game master; any `id` but "custom" counts as D&D 5e. Stored as the editor
 * wrote it: a field it never set is absent, and readers take its default. */
export interface RulesSystem {
  id?: string;
  name?: string;
  /** Test die formula. */
  die?: string;
  /** "add": die plus bonus; "under": succeed at or under the value. */
  mode?: 'add' | 'under' | string;
  /** "add" mode: a characteristic's bonus is its value ("value") or ⌊(value − 10) ÷ 2⌋ ("dnd"). */
  statBonus?: 'value' | 'dnd' | string;
  /** Initiative formula; empty: no initiative on the sheet. */
  init?: string;
  /** The sheet has actions with roll and effect formulas. */
  attacks?: boolean;
  /** Characteristics. */
  stats?: RulesRow[];
  /** Fixed values shown at the top of the sheet. */
  vals?: RulesRow[];
  skills?: RulesRow[];
  /** Gauges ("resources"); the first is the token's hit points. */
  res?: RulesRow[];
  /** Identity text fields. */
  fields?: RulesRow[];
  /** Currencies. */
  coins?: RulesRow[];
  /** Titles of the four text sections; an empty title hides its section. */
  texts?: { desc: string; feats: string; inv: string; notes: string };
}

/** A creature offered by the bestiary; the campaign's own are stored in `customBeasts`. Readers
 * take the built-in defaults for a field that is absent. */
export interface Creature {
  /** Built-in word, "srd-" + English name, or `makeId`("cb") for own creatures. */
  id: string;
  /** French name. */
  name: string;
  /** English name (SRD only). */
  en?: string;
  /** Challenge rating ("facteur de puissance"): "0", "1/8" … "30", or "—". */
  fp?: string;
  /** Creature type in French. */
  type?: string;
  /** Armour class. */
  ac?: number;
  /** Hit-point dice formula, or the maximum as text. */
  hp?: string;
  /** Average hit points, used unless rolled. */
  hpAvg?: number;
  /** Cells; 1 when absent. */
  size?: number;
  /** Darkvision, metres; 0 when absent. */
  vision?: number;
  /** Token colour; "#7d2018" when absent. */
  color?: string;
  /** From the SRD. */
  srd?: boolean;
  /** Copied into each placed token. */
  sheet?: CharacterSheet | CustomSheet;
}

export interface QuestStep {
  text: string;
  done: boolean;
}

/** A quest of the notebook. */
export interface Quest {
  /** `makeId`("q"). */
  id: string;
  title: string;
  status: 'active' | 'done' | 'failed';
  /** Who gave the quest. */
  giver: string;
  /** What the players know. */
  desc: string;
  /** The game master's notes; never sent to players. */
  secret: string;
  /** Objectives, in order. */
  steps: QuestStep[];
  /** Revealed to the players. */
  visible: boolean;
}

/** A non-player character of the notebook. */
export interface NpcEntry {
  /** `makeId`("n"). */
  id: string;
  name: string;
  /** Role and place. */
  role: string;
  /** Attitude: "ami", "neutre", "hostile" or "inconnu". */
  att: string;
  /** What the players know. */
  desc: string;
  /** The game master's notes; never sent to players. */
  secret: string;
  /** Revealed to the players. */
  visible: boolean;
}

/** An entry of the local journal. */
export interface JournalEntry {
  /** `makeId`("j") locally, the row's id online. */
  id: string;
  /** Author's user id; null in local mode. */
  author: string | null;
  /** "Sans titre" when saved empty. */
  title: string;
  body: string;
  /** "all" everyone, "gm" the author and the game master, "me" the author alone. */
  visibility: 'all' | 'gm' | 'me';
  /** ISO 8601 date-times. */
  created_at: string;
  updated_at: string;
}

/** A row of the backend's `campaigns` table as the page reads it when a campaign opens. */
export interface CampaignRow {
  /** The campaign's id (a UUID made by the server). */
  id: string;
  /** Its name, 1–60 characters. */
  name: string;
  /** The game master's user id. */
  gm: string;
  /** The invitation code. */
  invite?: string;
  /** The stored table, or the creation wizard's setup before the first save. */
  state?: unknown;
}
