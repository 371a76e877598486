// The area-effect engine's drawing comes as a file of its own: most tables show no effect, and a
// first visit should not pay for its patterns. It is fetched once the board has an effect to draw,
// or as soon as the effects panel opens, so that the first effect cast from it plays at once.
import { requestBoardFrame } from '../core/board-frames';
import { state } from '../core/state';
import { lateModule } from '../core/late-modules';
import { engine } from './effectPlays';

type DrawEffects = (ctx: CanvasRenderingContext2D, now: number) => void;

let drawEffects: DrawEffects | undefined;

const loadEngine = lateModule(
  () => import('./engine'),
  (module) => {
    drawEffects = module.drawVfx;
    requestBoardFrame();
  },
);

/** Asks for the engine ahead of its first effect; a failed fetch is tried again at the next need. */
export function fetchEngine(): void {
  loadEngine().catch(() => undefined);
}

/** The effects of this frame; until the engine is in, only the effects tool's aim, which needs none of it. */
export function drawEffectsLate(ctx: CanvasRenderingContext2D, now: number): void {
  if (drawEffects) return drawEffects(ctx, now);
  if (engine.oneShots.length || state.marks.some((mark) => mark.kind === 'vfx')) fetchEngine();
  engine.aimPreview(ctx, now);
}
