// What the visual effects provide to the board, and what each answers until they install.
import type { Token } from '../model/token';
import type { Mark } from '../model/board';
import { NOOP } from '../core/routines';
import type { TokenEffect } from './tokenEffects';

export interface EffectsRoutines {
  /** Lasting effect zones, one-shots and the effect being aimed, in world pixels. */
  drawVfx(ctx: CanvasRenderingContext2D, time: number): void;
  /** Glows and particles under the token's disc of radius r about (cx, cy). */
  drawTokenEffectsUnder(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number, time: number): void;
  /** Veils, rings, particles in front and the dead mark over the disc. */
  drawTokenEffectsOver(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number, time: number): void;
  drawTokenFrame(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number): void;
  /** The animated effects a token may wear, in the menu's order. */
  tokenEffectKinds(): readonly TokenEffect[];
  /** Switches one of the token's animated effects on or off. */
  toggleTokenEffect(token: Token, key: string): void;
  /** Marks the token dead or brings it back. */
  setDead(token: Token, dead: boolean): void;
  /** The game master changed the token's effects himself: a player's copy arriving just after leaves them alone. */
  stampGmTouch(token: Token): void;
  /** Whether a lasting effect zone covers the world point (the eraser and `markAt`). */
  vfxHitTest(mark: Mark, point: { x: number; y: number }): boolean;
  /** A "vfx" event from a peer: a one-shot played here. */
  receiveVfx(payload: unknown): void;
  /** A "vfxadd" or "vfxdel" event, with the sender's user id as the server stamped it. */
  receiveVfxAdd(payload: unknown, sender: unknown): void;
  receiveVfxDel(payload: unknown, sender: unknown): void;
  /** After an action was rolled or used: aims its visual effect, if it has one. */
  aimActionVfx(token: Token, action: Record<string, unknown>): void;
  /** The board's context menu: drops a pending aim, else closes the effects panel; what it dismissed. */
  dismissEffectTool(): 'aim' | 'panel' | null;
  /** The settings' grid of the table's default token frame. */
  defaultFramePickerHtml(): string;
}

declare module '../core/routines' {
  interface Routines extends EffectsRoutines {}
}

export const EFFECTS_FALLBACKS: EffectsRoutines = {
  drawVfx: NOOP,
  drawTokenEffectsUnder: NOOP,
  drawTokenEffectsOver: NOOP,
  drawTokenFrame: NOOP,
  tokenEffectKinds: () => [],
  toggleTokenEffect: NOOP,
  setDead: NOOP,
  stampGmTouch: NOOP,
  vfxHitTest: () => false,
  receiveVfx: NOOP,
  receiveVfxAdd: NOOP,
  receiveVfxDel: NOOP,
  aimActionVfx: NOOP,
  dismissEffectTool: () => null,
  defaultFramePickerHtml: () => '',
};
