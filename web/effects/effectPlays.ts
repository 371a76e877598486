// What the area-effect engine draws: the lasting zones it follows and the one-shots started here
// or by a peer. Kept apart from the engine's drawing, whose code a table without effects never
// fetches: a one-shot asked for before it is in waits here for its first frame.
import { requestBoardFrame } from '../core/board-frames';
import { isEffectKey, type EffectArea } from './catalogue';
import { validateEffectArea } from './effectGeometry';
import { newEffectInstance, type EffectInstance } from './effectInstance';

export const MAX_ONE_SHOTS = 40;

export const engine: {
  oneShots: EffectInstance[];
  lasting: Map<string, EffectInstance>;
  last: number | null;
  /** Drawn last, over every effect: the aim or the drag of the effects tool. */
  aimPreview: (ctx: CanvasRenderingContext2D, now: number) => void;
} = { oneShots: [], lasting: new Map(), last: null, aimPreview: () => undefined };

/** A one-shot on this board at once; beyond 40 the oldest goes, wherever it was. */
export function playVfx(area: EffectArea, now = performance.now()): void {
  engine.oneShots.push(newEffectInstance(area, now, false));
  if (engine.oneShots.length > MAX_ONE_SHOTS) engine.oneShots.splice(0, engine.oneShots.length - MAX_ONE_SHOTS);
  requestBoardFrame();
}

/** The area of a stored zone or of a one-shot asked for on this page; a key from elsewhere draws as fire. */
export function drawableArea(value: unknown): EffectArea | null {
  if (!value || typeof value !== 'object') return null;
  const fx = (value as { fx?: unknown }).fx;
  return validateEffectArea({ ...value, fx: isEffectKey(fx) ? fx : 'feu' });
}
