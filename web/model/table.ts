// The open table: the campaign's options and the content of the displayed scene. See
// glossary.md for the short stored keys.
import type { CritSoundSetting, SceneSound, SoundLibrary, WeatherState } from './ambience';
import type { CameraView, Mark, TurnPosition } from './board';
import type { Creature, FrameRef, JournalEntry, NpcEntry, Quest, RollShortcut, RosterFolder, RulesSystem, TokenFrame } from './campaign';
import type { InitiativeEntry } from './initiative';
import type { BackdropRef, MapTile } from './maps';
import type { Scene } from './scene';
import type { Token } from './token';
import type { Door, LightSource, RevealedCells, Wall } from './vision';

export interface TableState {
  /** Format of the stored table; absent before numbered formats existed. */
  format?: number;
  /** Tokens on the board (per scene). */
  tokens: Token[];
  /** The reserve: tokens off the board. */
  roster: Token[];
  /** Id of the next token made. */
  nextId: number;
  /** Placed maps (per scene); null until the table start-up puts the demonstration crypt's. */
  maps: MapTile[] | null;
  /** Walls (per scene); null as `maps`. */
  walls: Wall[] | null;
  /** Doors (per scene); null as `maps`. */
  doors: Door[] | null;
  /** Lights (per scene); null as `maps`. */
  sources: LightSource[] | null;
  /** Templates, strokes, notes and lasting zones (per scene). */
  marks: Mark[];
  /** Fog cells revealed by the game master (per scene). */
  revealed: RevealedCells;
  /** Initiative order (per scene). */
  order: InitiativeEntry[];
  /** Index in `order` of the current combatant, −1 for none (per scene). */
  turn: number;
  /** Combat round, 0 outside combat (per scene). */
  round: number;
  /** Where the current combatant's turn began; absent or null: no meter origin. */
  turnPos?: TurnPosition | null;
  /** Darkness of the scene, 0–0.95 (per scene). */
  ambient: number;
  /** Backdrop under the maps (per scene). */
  backdrop: BackdropRef;
  /** Kind of an animated backdrop (per scene); absent for a still one. */
  backdropAnim?: 'gif' | 'video';
  /** Fog of war on (per scene). */
  fog: boolean;
  /** Lit areas need line of sight ("fog line of sight"); absent is on. */
  fogLOS?: boolean;
  /** How many times everyone was made to forget the explored areas ("exploration reset"); absent is 0. */
  expReset?: number;
  /** Weather overlay (per scene). */
  weather: WeatherState;
  /** Sounds of the scene (per scene). */
  sound: SceneSound;
  /** The campaign's sound files. */
  soundLib: SoundLibrary;
  /** Master volume 0–1 of the ambience; each player keeps his own. */
  volume: number;
  /** Grid drawn and tokens snapped. */
  grid: boolean;
  /** Dynamic lighting on. */
  lights: boolean;
  /** Index 0–3 of the ink colour of new marks. */
  ink: number;
  /** Every scene of the campaign. */
  scenes?: Scene[];
  /** Id of the displayed scene. */
  scene?: string;
  /** Id of the scene where the party is; absent is the displayed scene. */
  partyScene?: string;
  /** Players travelling alone: user id to scene id. */
  solo?: Record<string, string>;
  /** The view imposed on players; absent or null: no lock. */
  camLock?: CameraView | null;
  /** A key of the themes; absent is "fantasy". */
  theme?: string;
  /** The custom rules system; absent, null or an id other than "custom": D&D 5e. */
  system?: RulesSystem | null;
  /** A custom system parked while D&D 5e is active. */
  systemCustom?: RulesSystem;
  /** Full SRD bestiary offered; absent is on. */
  srd?: boolean;
  /** Creatures made by the game master. */
  customBeasts: Creature[];
  /** Creatures placed with rolled hit points. */
  beastRand: boolean;
  /** Placing from the reserve places copies; absent is off. */
  rosterCopy?: boolean;
  /** Folders of the reserve. */
  folders?: RosterFolder[];
  /** Frames imported for the table. */
  frames?: TokenFrame[];
  /** Frame of tokens that set none ("default frame"); absent is "b:base". */
  defFrame?: FrameRef;
  /** Who sees hit-point rings: the game master ("gm") or everyone ("all"); absent: nobody. */
  hpRing?: 'gm' | 'all';
  /** Movement meter shown; absent is on. */
  showMove?: boolean;
  /** Critical sounds ("crit sound"); absent: none. */
  critSnd?: CritSoundSetting;
  /** The game master's roll shortcuts. */
  gmMacros?: RollShortcut[];
  /** Quests, newest first. */
  quests?: Quest[];
  /** Non-player characters, newest first. */
  npcs?: NpcEntry[];
  /** Journal entries, local mode only. */
  journal?: JournalEntry[];
}

type DemoToken = Pick<Token, 'id' | 'name' | 'color' | 'x' | 'y' | 'hp' | 'max' | 'init' | 'size' | 'vision' | 'hidden'>;

const DEMO_TOKENS: readonly DemoToken[] = [
  { id: 1, name: 'Aldric', color: '#2f5aa8', x: 5, y: 6, hp: 24, max: 24, init: 2, size: 1, vision: 9, hidden: false },
  { id: 2, name: 'Sélène', color: '#3f6b4f', x: 6, y: 7, hp: 17, max: 17, init: 4, size: 1, vision: 18, hidden: false },
  { id: 3, name: 'Gobelin', color: '#7d2018', x: 11, y: 4, hp: 7, max: 7, init: 2, size: 1, vision: 0, hidden: false },
  { id: 4, name: 'Gobelin', color: '#7d2018', x: 13, y: 3, hp: 7, max: 7, init: 2, size: 1, vision: 0, hidden: true },
  { id: 5, name: 'Ogre', color: '#5b3a7a', x: 13, y: 9, hp: 59, max: 59, init: -1, size: 2, vision: 0, hidden: false },
];

/** The demonstration's player characters. */
export const DEMO_CHARACTERS: readonly string[] = ['Aldric', 'Sélène'];

/**
 * The record every table starts from. Sheets are added by the sheet normaliser and the crypt's
 * map, walls, door and torches by the table start-up, which fills each null list.
 */
export function initialTableState(): TableState {
  return {
    tokens: DEMO_TOKENS.map((t) => ({ ...t, ...(DEMO_CHARACTERS.includes(t.name) ? { pj: true } : {}) })),
    nextId: 6,
    weather: { type: 'none', k: 0.6 },
    sound: { loops: { cave: 0.4, fire: 0.3 }, tracks: [] },
    customBeasts: [],
    roster: [],
    soundLib: { over: {}, loops: [], sfx: [] },
    beastRand: false,
    volume: 0.7,
    maps: null,
    backdrop: false,
    grid: true,
    lights: true,
    ambient: 0.7,
    sources: null,
    walls: null,
    doors: null,
    marks: [],
    ink: 0,
    fog: false,
    revealed: {},
    order: [],
    turn: -1,
    round: 0,
  };
}
