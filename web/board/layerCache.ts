// A bitmap of a world layer, reused while what it shows and the zoom stay the same. Filling
// large translucent templates and blurring stroke shadows costs far more than a frame on a
// software-rasterised canvas; copying the layer's pixels costs one blit. The bitmap holds only
// the part of the canvas (and of a margin around it) that the layer may touch, and is copied
// whole at a whole-pixel offset: the canvas then copies its rows straight, where a window cut
// from a larger bitmap costs it twice as much per pixel. A pan within the margin reuses the
// bitmap shifted; anything else draws the layer again.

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
  /** Whether the bitmap holds the layer: it shows nothing on or near the canvas otherwise. */
  shown: boolean;
  key: string;
  /** Where the bitmap's top left corner lay on the canvas when it was drawn, in device pixels. */
  x: number;
  y: number;
  /** The translation of the board's transform when the bitmap was drawn. */
  e: number;
  f: number;
}

export function newLayerCache(): LayerCache {
  return { canvas: null, shown: false, key: '', x: 0, y: 0, e: 0, f: 0 };
}

/** Gives the bitmap's memory back while the layer is empty. */
export function releaseLayerCache(cache: LayerCache): void {
  cache.canvas = null;
  cache.shown = false;
  cache.key = '';
}

/**
 * Draws the layer through its bitmap. `key` names what the layer shows (content and settings),
 * `bounds` answers the world rectangle that drawing it may touch; `render` draws it under the board's
 * world transform onto the context it is given and receives the world rectangle that the bitmap
 * covers.
 */
export function drawCachedLayer(ctx: CanvasRenderingContext2D, cache: LayerCache, key: string, bounds: () => WorldRect, render: (target: CanvasRenderingContext2D, world: WorldRect) => void): void {
  const m = ctx.getTransform();
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  // The translation is left out: it is what a pan changes.
  const fullKey = `${key}|${m.a}|${m.b}|${m.c}|${m.d}|${w}|${h}`;
  let dx = Math.round(m.e - cache.e);
  let dy = Math.round(m.f - cache.f);
  if (cache.key !== fullKey || Math.abs(dx) > MARGIN_PX || Math.abs(dy) > MARGIN_PX) {
    const world = worldOf(m, -MARGIN_PX, -MARGIN_PX, w + MARGIN_PX, h + MARGIN_PX);
    const drawn = bounds();
    const x0 = Math.max(-MARGIN_PX, Math.floor(drawn.x0 * m.a + m.e));
    const y0 = Math.max(-MARGIN_PX, Math.floor(drawn.y0 * m.d + m.f));
    const x1 = Math.min(w + MARGIN_PX, Math.ceil(drawn.x1 * m.a + m.e));
    const y1 = Math.min(h + MARGIN_PX, Math.ceil(drawn.y1 * m.d + m.f));
    Object.assign(cache, { shown: false, key: fullKey, x: x0, y: y0, e: m.e, f: m.f });
    if (!(x1 > x0 && y1 > y0)) return;
    const canvas = cache.canvas ?? document.createElement('canvas');
    canvas.width = x1 - x0;
    canvas.height = y1 - y0;
    const target = canvas.getContext('2d');
    if (!target) {
      cache.key = '';
      render(ctx, world);
      return;
    }
    target.setTransform(m.a, m.b, m.c, m.d, m.e - x0, m.f - y0);
    render(target, world);
    Object.assign(cache, { canvas, shown: true });
    dx = dy = 0;
  }
  if (!cache.shown || !cache.canvas) return;
  copyOnDevicePixels(ctx, cache.canvas, cache.x + dx, cache.y + dy);
}

/** Copies a bitmap with its corner on the device pixel (x, y), whatever the context's transform. */
export function copyOnDevicePixels(ctx: CanvasRenderingContext2D, bitmap: CanvasImageSource, x = 0, y = 0): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(bitmap, x, y);
  ctx.restore();
}

/** The world rectangle under a device rectangle, for a transform without rotation. */
function worldOf(m: DOMMatrix, x0: number, y0: number, x1: number, y1: number): WorldRect {
  return { x0: (x0 - m.e) / m.a, y0: (y0 - m.f) / m.d, x1: (x1 - m.e) / m.a, y1: (y1 - m.f) / m.d };
}
