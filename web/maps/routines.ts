// What the maps provide to the other features, and what each answers until they install.
import type { Scene } from '../model/scene';
import type { DeepReadonly } from '../model/readonly';
import { NOOP } from '../core/routines';
import type { TableState } from '../core/state';

export interface MapsRoutines {
  /** Fills the empty vision lists (maps, walls, doors, lights) of a table being changed with the demonstration crypt's. */
  fillDemoCrypt(table: TableState): void;
  reloadMapImages(): void;
  clearEditorMapSelection(): void;
  renderScenes(): void;
  /** The scene's title card; a preview shows even a scene set to no card. */
  playSceneTransition(scene: DeepReadonly<Scene>, preview?: boolean): void;
  /** Sends a player alone to a scene with his tokens, or back to the party's. */
  movePlayer(userId: string, sceneId?: string): void;
  /** Refreshes the map editor's list of placed maps and the selected map's settings. */
  renderMapPanel(): void;
}

declare module '../core/routines' {
  interface Routines extends MapsRoutines {}
}

export const MAPS_FALLBACKS: MapsRoutines = {
  fillDemoCrypt: NOOP,
  reloadMapImages: NOOP,
  clearEditorMapSelection: NOOP,
  renderScenes: NOOP,
  playSceneTransition: NOOP,
  movePlayer: NOOP,
  renderMapPanel: NOOP,
};
