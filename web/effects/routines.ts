// What the visual effects provide to the board, and what each answers until they install.
import type { ReadonlyMark } from '../board/markGeometry';
import type { ReadonlyToken } from '../core/helpers';
import { NOOP } from '../core/routines';

export interface EffectsRoutines {
  /** Lasting effect zones, one-shots and the effect being aimed, in world pixels. */
  drawVfx(ctx: CanvasRenderingContext2D, time: number): void;
  /** Glows and particles under the token's disc of radius r about (cx, cy). */
  drawTokenEffectsUnder(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number, time: number): void;
  /** Veils, rings, particles in front and the dead mark over the disc. */
  drawTokenEffectsOver(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number, time: number): void;
  /** Whether the token wears effects, which change at every frame; without, only the dead mark lies over its disc. */
  wearsTokenEffects(token: ReadonlyToken): boolean;
  drawTokenFrame(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number): void;
  /** The frame the token shows, by its picture, and how far it reaches from the centre; null while none shows. */
  tokenFrameExtent(token: ReadonlyToken, r: number): { ref: string; reach: number } | null;
  /** Switches one of the token's animated effects on or off. */
  toggleTokenEffect(token: ReadonlyToken, key: string): void;
  /** The token's effect switches, as the token menu and the sheet show them. */
  tokenEffectChipsHtml(token: ReadonlyToken): string;
  /** Marks the token dead or brings it back. */
  setDead(token: ReadonlyToken, dead: boolean): void;
  /** The game master changed the token's effects himself: a player's copy arriving just after leaves them alone. */
  stampGmTouch(token: ReadonlyToken): void;
  /** Whether a lasting effect zone covers the world point (the eraser and `markAt`). */
  vfxHitTest(mark: ReadonlyMark, point: { x: number; y: number }): boolean;
  /** A "vfx" event from a peer: a one-shot played here. */
  receiveVfx(payload: unknown): void;
  /** A "vfxadd" or "vfxdel" event, with the sender's user id as the server stamped it. */
  receiveVfxAdd(payload: unknown, sender: unknown): void;
  receiveVfxDel(payload: unknown, sender: unknown): void;
  /** After an action was rolled or used: aims its visual effect, if it has one. */
  aimActionVfx(token: ReadonlyToken, action: Record<string, unknown>): void;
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
  wearsTokenEffects: () => false,
  drawTokenFrame: NOOP,
  tokenFrameExtent: () => null,
  toggleTokenEffect: NOOP,
  tokenEffectChipsHtml: () => '',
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
