// Bitmaps drawn once at the device size they are shown at, kept by name. Software drawing
// stretches or turns a bitmap, or fills a gradient, several times slower than it copies a bitmap
// at its own size on whole pixels: soft things (glows, veils, flames) are copied from these. Each
// user keeps its own cache under its own budget of pixels, so that one filling up never empties
// the other's at every frame.

/** A bitmap painted once and copied at every frame. */
export type Sprite = HTMLCanvasElement | ImageBitmap;

export interface BitmapCache {
  readonly maxPixels: number;
  bitmaps: Map<string, Sprite>;
  heldPixels: number;
  /** Counts the times the cache started again: an index of its bitmaps kept elsewhere is stale when it changes. */
  generation: number;
}

/** A cache that starts again from the bitmaps still in use once it holds more than `maxPixels`. */
export function newBitmapCache(maxPixels: number): BitmapCache {
  return { maxPixels, bitmaps: new Map(), heldPixels: 0, generation: 0 };
}

/**
 * The one canvas every bitmap is painted on before its pixels are handed over: the browser takes
 * several times longer to set up a canvas than to paint a small sprite, and a table showing a new
 * effect asks for dozens of sprites in one frame. Null where the browser has no offscreen canvas
 * (older WebKit): each bitmap then gets its own canvas, as does a painting that clips, since
 * Chromium cuts an offscreen canvas's clips without smoothing their edges.
 */
let scratch: OffscreenCanvasRenderingContext2D | null | undefined;

function paintBitmap(w: number, h: number, paint: (c: CanvasRenderingContext2D) => void, clips: boolean): Sprite | null {
  scratch ??= typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(w, h).getContext('2d');
  if (!scratch || clips) {
    const sprite = document.createElement('canvas');
    sprite.width = w;
    sprite.height = h;
    const c = sprite.getContext('2d');
    if (!c) return null;
    paint(c);
    return sprite;
  }
  // Sizing the canvas also clears it and resets the context's state.
  scratch.canvas.width = w;
  scratch.canvas.height = h;
  // The painters only draw, and draw alike on both kinds of context once clips are set aside.
  paint(scratch as unknown as CanvasRenderingContext2D);
  return scratch.canvas.transferToImageBitmap();
}

/**
 * The bitmap named by `key`, `paint` drawing it once on a blank w × h canvas; say whether it
 * clips. Null where the browser gives no 2D canvas.
 */
export function cachedBitmap(cache: BitmapCache, key: string, w: number, h: number, paint: (c: CanvasRenderingContext2D) => void, clips = false): Sprite | null {
  const kept = cache.bitmaps.get(key);
  if (kept) return kept;
  if (cache.heldPixels + w * h > cache.maxPixels) {
    cache.bitmaps.clear();
    cache.heldPixels = 0;
    cache.generation++;
  }
  const bitmap = paintBitmap(w, h, paint, clips);
  if (!bitmap) return null;
  cache.bitmaps.set(key, bitmap);
  cache.heldPixels += w * h;
  return bitmap;
}
