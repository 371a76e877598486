// What the ambience provides to the other features, and what each answers until it installs.
import { NOOP } from '../core/routines';

export interface AmbienceRoutines {
  applySceneSound(): void;
  rebuildWeather(): void;
  renderAmbience(): void;
  playSfx(name: string): void;
}

declare module '../core/routines' {
  interface Routines extends AmbienceRoutines {}
}

export const AMBIENCE_FALLBACKS: AmbienceRoutines = {
  applySceneSound: NOOP,
  rebuildWeather: NOOP,
  renderAmbience: NOOP,
  playSfx: NOOP,
};
