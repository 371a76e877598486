// The token record and its sheets. Fields that are absent take the defaults described with them
// where they are read; the JSON form of a token is what saves, files and peers exchange.
import type { FrameRef, RollShortcut, TokenFrame } from './campaign';
import type { DeepReadonly } from './readonly';

/** Ability keys, French abbreviations: strength, dexterity, constitution, intelligence, wisdom, charisma. */
export type StatKey = 'for' | 'dex' | 'con' | 'int' | 'sag' | 'cha';
/** "gm": hidden from players; "decor": under the tokens, not movable by players; absent: the tokens layer. */
export type TokenLayer = 'gm' | 'decor';

/** One action of a D&D sheet. */
export interface Attack {
  /** Shown name; empty shows "Attaque". */
  name: string;
  /** Ability used for to-hit, damage and save DC. */
  stat: StatKey;
  /** Extra to-hit bonus (a +1 weapon). */
  hit: number;
  /** Damage or effect dice formula; empty means "1d4". */
  dmg: string;
  /** Extra damage. */
  dbonus: number;
  /** Damage type; "soins" makes the roll a healing. */
  type: string;
  /** The ability modifier is not added to the damage. */
  nomod?: boolean;
  [extra: string]: unknown;
}

/** A limited or unlimited capacity, spell or trait of a sheet. */
export interface SheetAbility {
  /** Shown name; empty shows "Capacité". */
  name: string;
  /** "cap" (capacity), "sort" (spell) or "trait"; absent reads as a capacity. */
  kind?: string;
  /** Spell level, 0 for a cantrip. */
  lvl?: number;
  /** Uses between recharges; 0 is unlimited. */
  uses: number;
  /** Uses spent, 0 to `uses`. */
  used: number;
  /** Rest that gives the uses back: "court", "long" or empty for none. */
  rech: string;
  /** Description shown unfolded and on the chat card. */
  desc: string;
  [extra: string]: unknown;
}

/** One item of the equipment list. */
export interface SheetItem {
  /** Shown name; empty shows "Objet". */
  name: string;
  /** Quantity, at least 0. */
  qty: number;
  /** Description shown unfolded. */
  desc: string;
  [extra: string]: unknown;
}

/** A D&D 5e sheet. */
export interface CharacterSheet {
  /** Never set: a D&D sheet is told from a custom one by the absence of `kind`. */
  kind?: undefined;
  /** Class; its lower-cased text chooses the hit die. */
  cls: string;
  /** Sub-class. */
  sub?: string;
  /** Character level; the maths read max(1, level). */
  level: number;
  /** Species. */
  race: string;
  /** Background. */
  bg: string;
  /** Armour class. */
  ac: number;
  /** Speed in metres, steps of 1.5. */
  speed: number;
  /** The six ability scores. */
  stats: Record<StatKey, number>;
  /** true: proficient in that saving throw. */
  saves: Partial<Record<StatKey, boolean>>;
  /** Skill key to 0 (none), 1 (proficiency) or 2 (expertise). */
  skills: Record<string, number>;
  /** Actions of the sheet. */
  attacks: Attack[];
  /** Coin key (pp, po, pe, pa, pc) to amount; absent counts 0. */
  coins: Record<string, number>;
  /** Capacities, free text of earlier sheets. */
  feats: string;
  /** Equipment, free text of earlier sheets. */
  inv: string;
  /** Notes. */
  notes: string;
  /** Spellcasting ability; absent or empty: none. */
  spellStat?: StatKey | '';
  /** Spell slots by level "1" to "9": how many (0–9) and how many spent. */
  slots?: Record<string, { max: number; used: number }>;
  /** Hit dice spent; the character has max(1, level) of them. */
  hdUsed?: number;
  /** Capacities and spells with their uses. */
  abil?: SheetAbility[];
  /** Equipment list. */
  items?: SheetItem[];
  /** The character's roll shortcuts. */
  macros?: RollShortcut[];
  /** A player's own imported frames. */
  myFrames?: TokenFrame[];
  [extra: string]: unknown;
}

/** A sheet of a custom rules system: values keyed by the system's row keys. */
export interface CustomSheet {
  kind: 'custom';
  [extra: string]: unknown;
}

/** A character or creature, on the board, in the reserve or in a scene not displayed. */
export interface Token {
  /** Unique among the table's tokens, reserve and scenes; taken from `nextId`. */
  id: number;
  /** Display name; its first character is the avatar initial. */
  name: string;
  /** Disc colour, "#" and six hex digits; also the chat speaker colour. */
  color: string;
  /** Top-left corner, in cells. */
  x: number;
  y: number;
  /** Side of the token's square, in cells. */
  size: number;
  /** Current hit points (under custom rules: the first gauge). */
  hp: number;
  /** Maximum hit points. */
  max: number;
  /** Initiative modifier; under D&D the DEX modifier. */
  init: number;
  /** Sight radius beyond the token's edge, metres. */
  vision: number;
  /** Hidden from players. */
  hidden: boolean;
  /** Temporary hit points, spent first; absent is 0. */
  thp?: number;
  /** Marked dead; absent is alive. */
  dead?: boolean;
  /** Player character ("personnage joueur"): follows the party and sees for the fog; absent is a PNJ. */
  pj?: boolean;
  /** User id of the player who controls it online; empty or absent: the game master's. */
  owner?: string;
  /** Co-owners: user ids sharing control; never holds `owner`, removed when empty. */
  co?: string[];
  /** Board layer; absent is the tokens layer. */
  layer?: TokenLayer;
  /** Turn of the portrait, degrees 0–359. */
  rot?: number;
  /** Condition keys, in the order they were set. */
  conds?: string[];
  /** Condition durations ("condition timers"): condition key to rounds left, 1–99. */
  condT?: Record<string, number>;
  /** Animated effect keys. */
  fx?: string[];
  /** Opacity 0.15–1; absent is 1. */
  alpha?: number;
  /** Aura radius in metres (absent: 3) and colour (absent: "#e7c77c"). */
  auraR?: number;
  auraC?: string;
  /** Portrait image URL, cut to a disc. */
  img?: string;
  /** Source image of the portrait and the cut taken from it. */
  imgSrc?: string;
  crop?: { sx: number; sy: number; sw: number };
  /** Frame; absent is the table's default frame. */
  frame?: FrameRef;
  /** Frame scale ("frame k"), 0.8–1.7; absent is 1. */
  frameK?: number;
  /** Reserve folder id; one naming no folder counts as none. */
  folder?: string;
  /** The sheet of the active rules. */
  sheet?: CharacterSheet | CustomSheet;
  /** The D&D sheet parked while custom rules are active. */
  sheetDnd?: CharacterSheet;
  /** The custom sheet parked while D&D rules are active. */
  sheetCustom?: CustomSheet;
}

/** A token of the open table, as readers see it. */
export type ReadonlyToken = DeepReadonly<Token>;
