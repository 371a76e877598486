// What the vision provides to the other features, and what each answers until it installs.
import { NOOP } from '../core/routines';

export interface VisionRoutines {
  buildFog(rect?: { X: number; Y: number; W: number; H: number }): void;
  /** Called by every fog build: the explored memory may be stored again. */
  saveExplorationSnapshot(): void;
  /** Called when a new explored canvas of w × h is made over the world rectangle. */
  restoreExplorationSnapshot(rect: { X: number; Y: number; W: number; H: number }, w: number, h: number): void;
  /** After every received state: a new reset counter drops this browser's explored memory. */
  applyExplorationReset(): void;
  /** The board tells when a pointer gesture starts and ends: meanwhile the fog builds at a gentler pace. */
  setPointerGesture(active: boolean): void;
  renderMapEditor(): void;
}

declare module '../core/routines' {
  interface Routines extends VisionRoutines {}
}

export const VISION_FALLBACKS: VisionRoutines = {
  buildFog: NOOP,
  saveExplorationSnapshot: NOOP,
  restoreExplorationSnapshot: NOOP,
  applyExplorationReset: NOOP,
  setPointerGesture: NOOP,
  renderMapEditor: NOOP,
};
