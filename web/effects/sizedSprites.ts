// Bitmaps drawn once at the device size they are shown at. Software drawing stretches or turns
// a bitmap, or fills a gradient, several times slower than it copies a bitmap at its own size
// on whole pixels: soft things (glows, veils, flames) are copied from these, half a device
// pixel from where they lie at most.

/** Pixels held; beyond, the cache starts again from the sprites still in use. */
const MAX_SPRITE_PIXELS = 8_000_000;

/** A bitmap painted once and copied at every frame. */
export type Sprite = HTMLCanvasElement | ImageBitmap;

const sprites = new Map<string, Sprite>();
let heldPixels = 0;
let generation = 0;

/**
 * The one canvas every sprite is painted on before its pixels are handed over as a bitmap: the
 * browser takes several times longer to set up a canvas than to paint a small sprite, and a table
 * showing a new effect asks for dozens of sprites in one frame. Null where the browser has no
 * offscreen canvas (older WebKit): each sprite then gets its own canvas, as does a painting that
 * clips, since Chromium cuts an offscreen canvas's clips without smoothing their edges.
 */
let scratch: OffscreenCanvasRenderingContext2D | null | undefined;

function paintSprite(w: number, h: number, paint: (c: CanvasRenderingContext2D) => void, clips: boolean): Sprite {
  scratch ??= typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(w, h).getContext('2d');
  if (!scratch || clips) {
    const sprite = document.createElement('canvas');
    sprite.width = w;
    sprite.height = h;
    paint(sprite.getContext('2d')!);
    return sprite;
  }
  // Sizing the canvas also clears it and resets the context's state.
  scratch.canvas.width = w;
  scratch.canvas.height = h;
  // The painters only draw, and draw alike on both kinds of context once clips are set aside.
  paint(scratch as unknown as CanvasRenderingContext2D);
  return scratch.canvas.transferToImageBitmap();
}

/** Counts the times the cache started again: an index of its sprites kept elsewhere is stale when it changes. */
export function spriteGeneration(): number {
  return generation;
}

/** The sprite named by `key`, `paint` drawing it once on a blank w × h canvas; say whether it clips. */
export function sizedSprite(key: string, w: number, h: number, paint: (c: CanvasRenderingContext2D) => void, clips = false): Sprite {
  let sprite = sprites.get(key);
  if (sprite) return sprite;
  if (heldPixels + w * h > MAX_SPRITE_PIXELS) {
    sprites.clear();
    heldPixels = 0;
    generation++;
  }
  sprite = paintSprite(w, h, paint, clips);
  sprites.set(key, sprite);
  heldPixels += w * h;
  return sprite;
}

/** Whether the transform only scales alike on both axes and moves: a device-sized copy stands for the drawing. */
export function isPlainScale(m: DOMMatrix): boolean {
  return m.b === 0 && m.c === 0 && m.a === m.d && m.a > 0;
}

/** Copies the sprite with its centre on the world point (x, y), on whole device pixels, then restores the transform m. */
export function copyCentred(ctx: CanvasRenderingContext2D, m: DOMMatrix, sprite: Sprite, x: number, y: number): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(sprite, Math.round(m.a * x + m.e - sprite.width / 2), Math.round(m.d * y + m.f - sprite.height / 2));
  // Six numbers: handing over the matrix object costs several times more, once per sprite.
  ctx.setTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}
