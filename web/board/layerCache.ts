// A bitmap of a world layer, reused while what it shows and the zoom stay the same. Filling
// large translucent templates and blurring stroke shadows costs far more than a frame on a
// software-rasterised canvas; copying the layer's pixels costs one blit. A pan within the
// margin reuses the bitmap shifted; anything else draws the layer again.

/** Extra device pixels drawn around the canvas, so that a small pan reuses the bitmap. */
const MARGIN_PX = 160;

/** World pixels. */
export interface WorldRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export interface LayerCache {
  canvas: HTMLCanvasElement | null;
  key: string;
  /** The part of the bitmap that holds anything, in its pixels: only that part is copied. */
  box: WorldRect;
  /** The translation of the board's transform when the bitmap was drawn. */
  e: number;
  f: number;
}

export function newLayerCache(): LayerCache {
  return { canvas: null, key: '', box: { x0: 0, y0: 0, x1: 0, y1: 0 }, e: 0, f: 0 };
}

/** Gives the bitmap's memory back while the layer is empty. */
export function releaseLayerCache(cache: LayerCache): void {
  cache.canvas = null;
  cache.key = '';
}

/**
 * Draws the layer through its bitmap. `key` names what the layer shows (content and settings);
 * `render` draws it under the board's world transform onto the context it is given, receives
 * the world rectangle that the bitmap covers, and answers the world rectangle it drew in.
 */
export function drawCachedLayer(ctx: CanvasRenderingContext2D, cache: LayerCache, key: string, render: (target: CanvasRenderingContext2D, world: WorldRect) => WorldRect): void {
  const m = ctx.getTransform();
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  // The translation is left out: it is what a pan changes.
  const fullKey = `${key}|${m.a}|${m.b}|${m.c}|${m.d}|${w}|${h}`;
  let dx = Math.round(m.e - cache.e);
  let dy = Math.round(m.f - cache.f);
  if (!cache.canvas || cache.key !== fullKey || Math.abs(dx) > MARGIN_PX || Math.abs(dy) > MARGIN_PX) {
    const canvas = cache.canvas ?? document.createElement('canvas');
    canvas.width = w + 2 * MARGIN_PX;
    canvas.height = h + 2 * MARGIN_PX;
    const target = canvas.getContext('2d');
    const world = worldOf(m, -MARGIN_PX, -MARGIN_PX, w + MARGIN_PX, h + MARGIN_PX);
    if (!target) {
      render(ctx, world);
      return;
    }
    target.setTransform(m.a, m.b, m.c, m.d, m.e + MARGIN_PX, m.f + MARGIN_PX);
    const drawn = render(target, world);
    const box = {
      x0: Math.max(0, Math.floor(drawn.x0 * m.a + m.e + MARGIN_PX)),
      y0: Math.max(0, Math.floor(drawn.y0 * m.d + m.f + MARGIN_PX)),
      x1: Math.min(canvas.width, Math.ceil(drawn.x1 * m.a + m.e + MARGIN_PX)),
      y1: Math.min(canvas.height, Math.ceil(drawn.y1 * m.d + m.f + MARGIN_PX)),
    };
    Object.assign(cache, { canvas, key: fullKey, box, e: m.e, f: m.f });
    dx = dy = 0;
  }
  // The window of the bitmap that the canvas shows now, cut to the part that holds anything.
  const sx0 = Math.max(MARGIN_PX - dx, cache.box.x0);
  const sy0 = Math.max(MARGIN_PX - dy, cache.box.y0);
  const sx1 = Math.min(MARGIN_PX - dx + w, cache.box.x1);
  const sy1 = Math.min(MARGIN_PX - dy + h, cache.box.y1);
  if (sx1 <= sx0 || sy1 <= sy0) return;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(cache.canvas!, sx0, sy0, sx1 - sx0, sy1 - sy0, sx0 - MARGIN_PX + dx, sy0 - MARGIN_PX + dy, sx1 - sx0, sy1 - sy0);
  ctx.restore();
}

/** The world rectangle under a device rectangle, for a transform without rotation. */
function worldOf(m: DOMMatrix, x0: number, y0: number, x1: number, y1: number): WorldRect {
  return { x0: (x0 - m.e) / m.a, y0: (y0 - m.f) / m.d, x1: (x1 - m.e) / m.a, y1: (y1 - m.f) / m.d };
}
