// What the maps provide to the other features, and what each answers until they install.
import { NOOP } from '../core/routines';

export interface MapsRoutines {
  /** Fills the table's empty vision lists (maps, walls, doors, lights) with the demonstration crypt's. */
  fillDemoCrypt(): void;
  reloadMapImages(): void;
  clearEditorMapSelection(): void;
  renderScenes(): void;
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
  renderMapPanel: NOOP,
};
