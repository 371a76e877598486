// What the ambience provides to the other features, and what each answers until it installs.
import { NOOP } from '../core/routines';

export interface AmbienceRoutines {
  /** Brings the loops and track players in line with the displayed scene's sound. */
  applySceneSound(): void;
  /** New weather particles on the next frame (a received state, an undo step). */
  rebuildWeather(): void;
  renderAmbience(): void;
  /** Hides the ambience panel (another panel or dialog takes its place). */
  hideAmbience(): void;
  /** Plays one effect on this page, where sound is on. */
  playSfx(name: string): void;
  /** The weather layer of the board, in canvas pixels. */
  drawWeather(ctx: CanvasRenderingContext2D, now: number): void;
}

declare module '../core/routines' {
  interface Routines extends AmbienceRoutines {}
}

export const AMBIENCE_FALLBACKS: AmbienceRoutines = {
  applySceneSound: NOOP,
  rebuildWeather: NOOP,
  renderAmbience: NOOP,
  hideAmbience: NOOP,
  playSfx: NOOP,
  drawWeather: NOOP,
};
