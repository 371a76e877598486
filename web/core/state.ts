// The one table state of the page and the interface globals beside it.
import type { InitiativeEntry } from '../dice/types';
import type { Token } from '../characters/types';
import type { MapTile, BackdropRef, Scene } from '../maps/types';
import type { Wall, Door, LightSource, RevealedCells } from '../vision/types';
import type { Mark, TurnPosition, CameraView } from '../board/types';
import type { WeatherState, SceneSound, SoundLibrary } from '../ambience/types';
import type { ViewTransform } from '../board/view';

export const CELL_SIZE = 64;
export const DEMO_MAP_COLS = 19;
export const DEMO_MAP_ROWS = 15;
export const INK_COLORS = ['#c4524a', '#e7c77c', '#f2ede0', '#6a9be0'] as const;

export interface TableState {
  tokens: Token[];
  roster: Token[];
  nextId: number;
  maps: MapTile[] | null;
  walls: Wall[] | null;
  doors: Door[] | null;
  sources: LightSource[] | null;
  marks: Mark[];
  revealed: RevealedCells;
  order: InitiativeEntry[];
  turn: number;
  round: number;
  turnPos?: TurnPosition | null;
  ambient: number;
  backdrop: BackdropRef;
  backdropAnim?: 'gif' | 'video';
  fog: boolean;
  fogLOS?: boolean;
  expReset?: number;
  weather: WeatherState;
  sound: SceneSound;
  soundLib: SoundLibrary;
  volume: number;
  grid: boolean;
  lights: boolean;
  ink: number;
  scenes?: Scene[];
  scene?: string;
  partyScene?: string;
  solo?: Record<string, string>;
  camLock?: CameraView | null;
  theme?: string;
  system?: unknown;
  systemCustom?: unknown;
  srd?: boolean;
  customBeasts: unknown[];
  beastRand: boolean;
  rosterCopy?: boolean;
  folders?: unknown[];
  frames?: unknown[];
  defFrame?: unknown;
  hpRing?: 'gm' | 'all';
  showMove?: boolean;
  critSnd?: Record<string, unknown>;
  gmMacros?: unknown[];
  quests?: unknown[];
  npcs?: unknown[];
  journal?: unknown[];
}

type DemoToken = Pick<Token, 'id' | 'name' | 'color' | 'x' | 'y' | 'hp' | 'max' | 'init' | 'size' | 'vision' | 'hidden'>;

const DEMO_TOKENS: readonly DemoToken[] = [
  { id: 1, name: 'Aldric', color: '#2f5aa8', x: 5, y: 6, hp: 24, max: 24, init: 2, size: 1, vision: 9, hidden: false },
  { id: 2, name: 'Sélène', color: '#3f6b4f', x: 6, y: 7, hp: 17, max: 17, init: 4, size: 1, vision: 18, hidden: false },
  { id: 3, name: 'Gobelin', color: '#7d2018', x: 11, y: 4, hp: 7, max: 7, init: 2, size: 1, vision: 0, hidden: false },
  { id: 4, name: 'Gobelin', color: '#7d2018', x: 13, y: 3, hp: 7, max: 7, init: 2, size: 1, vision: 0, hidden: true },
  { id: 5, name: 'Ogre', color: '#5b3a7a', x: 13, y: 9, hp: 59, max: 59, init: -1, size: 2, vision: 0, hidden: false },
];

/**
 * The record every table starts from. Sheets are added by the sheet normaliser and the crypt's
 * map, walls, door and torches by the table start-up, which fills each null list.
 */
export function initialTableState(): TableState {
  return {
    tokens: DEMO_TOKENS.map((t) => ({ ...t, ...(t.id <= 2 ? { pj: true } : {}) })),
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

/** The one table state; its identity never changes, merges copy into it. */
export const state: TableState = initialTableState();

/**
 * Copies the incoming object's top-level fields over the state's. A field the incoming object
 * lacks keeps its current value, so no merge removes a field.
 */
export function mergeIntoState(incoming: Partial<TableState> | null | undefined): void {
  if (!incoming || typeof incoming !== 'object') return;
  for (const key of Object.keys(incoming) as (keyof TableState)[]) {
    if (key === ('__proto__' as keyof TableState)) continue;
    (state as unknown as Record<string, unknown>)[key] = incoming[key];
  }
}

export type BoardTool = 'select' | 'ruler' | 'cone' | 'circle' | 'line' | 'draw' | 'note' | 'erase' | 'vfx';
export type EditorTool = 'map' | 'select' | 'wall' | 'door' | 'erase' | 'torch' | 'brazier' | 'candle' | 'magic';

/** What the user is doing right now; never saved with the table. */
export const ui: {
  selectedTokenId: number | null;
  sheetTokenId: number | null;
  view: ViewTransform;
  advantageMode: 1 | -1 | 0;
  fogBrushMode: false | 'reveal' | 'hide';
  playerView: boolean;
  editMode: boolean;
  editorTool: EditorTool;
  selectedLightId: string | null;
  selectedMapId: string | null;
  boardTool: BoardTool;
  wallStart: { x: number; y: number } | null;
  hoverPoint: { x: number; y: number } | null;
} = {
  selectedTokenId: null,
  sheetTokenId: null,
  view: { x: 0, y: 0, s: 1 },
  advantageMode: 0,
  fogBrushMode: false,
  playerView: false,
  editMode: false,
  editorTool: 'torch',
  selectedLightId: null,
  selectedMapId: null,
  boardTool: 'select',
  wallStart: null,
  hoverPoint: null,
};

/** Read once at start-up: a later change of the preference applies at the next page load. */
export const reducedMotion: boolean =
  typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
