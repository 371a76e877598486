// The token layers. On a crowded board most tokens look the same from one frame to the next,
// while a few move on their own (an effect's particles, the turn's glow, the selection's pulse) and
// draw the board again at every frame: copying a hundred token bitmaps, each from a canvas of its
// own, cost such a frame more than everything else on it. The tokens that stand still are drawn
// into one bitmap of their layer, kept while none of them changes and the zoom stays (a pan shifts
// it); the moving ones are drawn over it at every frame, in their order.
import type { ReadonlyToken } from '../core/helpers';
import { state } from '../core/state';
import { layerOf, type Layer } from '../common/boardGeometry';
import { drawCachedLayer, newLayerCache, releaseLayerCache, type WorldRect } from './layerCache';
import { drawToken, queueTokenLabel, stillTokenLook, tokenMoves, tokenShown } from './tokenDraw';

const stillBitmaps = new Map<Layer, ReturnType<typeof newLayerCache>>();

/** Draws the layer's shown tokens and queues their names, in the table's order. */
export function drawTokenLayer(ctx: CanvasRenderingContext2D, layer: Layer, time: number): void {
  const k = Math.abs(ctx.getTransform().a) || 1;
  const now = performance.now();
  const still: ReadonlyToken[] = [];
  const moving: ReadonlyToken[] = [];
  const keys: string[] = [];
  const bounds: WorldRect = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  for (const token of state.tokens) {
    if (layerOf(token) !== layer || !tokenShown(token)) continue;
    queueTokenLabel(token);
    if (tokenMoves(token)) {
      moving.push(token);
      continue;
    }
    const look = stillTokenLook(token, k, now);
    still.push(token);
    keys.push(look.key);
    bounds.x0 = Math.min(bounds.x0, look.cx - look.reach);
    bounds.y0 = Math.min(bounds.y0, look.cy - look.reach);
    bounds.x1 = Math.max(bounds.x1, look.cx + look.reach);
    bounds.y1 = Math.max(bounds.y1, look.cy + look.reach);
  }
  let bitmap = stillBitmaps.get(layer);
  if (still.length) {
    if (!bitmap) stillBitmaps.set(layer, (bitmap = newLayerCache()));
    drawCachedLayer(ctx, bitmap, keys.join(';'), () => bounds, (target) => {
      for (const token of still) drawToken(target, token, time);
    });
  } else if (bitmap) {
    releaseLayerCache(bitmap);
  }
  for (const token of moving) drawToken(ctx, token, time);
}
