// Scenes: prepared places of a campaign, one displayed at a time.
import type { SceneSound, WeatherState } from './ambience';
import type { ViewTransform, Mark } from './board';
import type { InitiativeEntry } from './initiative';
import type { BackdropRef, MapTile } from './maps';
import type { Token } from './token';
import type { Door, LightSource, RevealedCells, Wall } from './vision';

/**
 * The per-scene fields, in their order. While a scene is displayed they live at the top level of
 * the table and the scene's own entry shares the same lists.
 */
export const SCENE_KEYS = [
  'maps', 'walls', 'doors', 'sources', 'marks', 'revealed', 'tokens', 'order',
  'turn', 'round', 'ambient', 'backdrop', 'backdropAnim', 'fog', 'weather', 'sound',
] as const;

export type SceneKey = (typeof SCENE_KEYS)[number];

/** The title card shown when the party arrives. */
export interface SceneTransition {
  /** At most 60 characters; the scene's name when empty. */
  title?: string;
  /** At most 90 characters; no subtitle line when empty. */
  sub?: string;
  /** "fondu", "brume", "parchemin", "eclair" or "aucun"; "fondu" when absent. */
  fx?: string;
}

/** The per-scene fields; a scene that is not displayed carries its own. */
export interface SceneContent {
  maps: MapTile[];
  walls: Wall[];
  doors: Door[];
  /** Lights. */
  sources: LightSource[];
  marks: Mark[];
  /** Fog cells the game master revealed. */
  revealed: RevealedCells;
  tokens: Token[];
  /** Initiative order. */
  order: InitiativeEntry[];
  /** Index in `order` of the current combatant, −1 for none. */
  turn: number;
  /** Combat round, 0 outside combat. */
  round: number;
  /** Darkness of the maps, 0–0.95. */
  ambient: number;
  backdrop: BackdropRef;
  /** Kind of an animated backdrop; absent for a still one. */
  backdropAnim?: 'gif' | 'video';
  /** Fog of war on. */
  fog: boolean;
  weather: WeatherState;
  sound: SceneSound;
}

/** An entry of the table's scenes; the displayed one's stored form leaves its content out. */
export interface Scene extends Partial<SceneContent> {
  /** `makeId`("sc"), or "sc1" for the first scene. */
  id: string;
  /** Display name, at most 40 characters when typed; emptied becomes "Scène". */
  name: string;
  /** Last cells of the player characters that left this scene, by token id; they come back there. */
  pjPos: Record<string, { x: number; y: number }>;
  /** Board view last used in this scene. */
  view: ViewTransform | null;
  /** Title card ("transition"). */
  trans?: SceneTransition;
}
