// What the visual effects provide to the board, and what each answers until they install.
import type { Token } from '../model/token';
import type { Mark } from '../model/board';
import { NOOP } from '../core/routines';

export interface EffectsRoutines {
  /** Lasting effect zones and the effect being aimed, in world pixels. */
  drawVfx(ctx: CanvasRenderingContext2D, time: number): void;
  drawTokenEffectsUnder(ctx: CanvasRenderingContext2D, token: Token, time: number): void;
  drawTokenEffectsOver(ctx: CanvasRenderingContext2D, token: Token, time: number): void;
  drawTokenFrame(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number): void;
  /** Switches one of the token's animated effects on or off. */
  toggleTokenEffect(token: Token, key: string): void;
  /** Marks the token dead or brings it back. */
  setDead(token: Token, dead: boolean): void;
  /** Whether a lasting effect zone covers the world point (the eraser and `markAt`). */
  vfxHitTest(mark: Mark, point: { x: number; y: number }): boolean;
}

declare module '../core/routines' {
  interface Routines extends EffectsRoutines {}
}

export const EFFECTS_FALLBACKS: EffectsRoutines = {
  drawVfx: NOOP,
  drawTokenEffectsUnder: NOOP,
  drawTokenEffectsOver: NOOP,
  drawTokenFrame: NOOP,
  toggleTokenEffect: NOOP,
  setDead: NOOP,
  vfxHitTest: () => false,
};
