// Bitmaps drawn once at the device size they are shown at. Software drawing stretches or turns
// a bitmap, or fills a gradient, several times slower than it copies a bitmap at its own size
// on whole pixels: soft things (glows, veils, flames) are copied from these, half a device
// pixel from where they lie at most.

/** Pixels held; beyond, the cache starts again from the sprites still in use. */
const MAX_SPRITE_PIXELS = 8_000_000;

const sprites = new Map<string, HTMLCanvasElement>();
let heldPixels = 0;
let generation = 0;

/** Counts the times the cache started again: an index of its sprites kept elsewhere is stale when it changes. */
export function spriteGeneration(): number {
  return generation;
}

/** The sprite named by `key`, `paint` drawing it once on a blank w × h canvas. */
export function sizedSprite(key: string, w: number, h: number, paint: (c: CanvasRenderingContext2D) => void): HTMLCanvasElement {
  let sprite = sprites.get(key);
  if (sprite) return sprite;
  if (heldPixels + w * h > MAX_SPRITE_PIXELS) {
    sprites.clear();
    heldPixels = 0;
    generation++;
  }
  sprite = document.createElement('canvas');
  sprite.width = w;
  sprite.height = h;
  paint(sprite.getContext('2d')!);
  sprites.set(key, sprite);
  heldPixels += w * h;
  return sprite;
}

/** Whether the transform only scales alike on both axes and moves: a device-sized copy stands for the drawing. */
export function isPlainScale(m: DOMMatrix): boolean {
  return m.b === 0 && m.c === 0 && m.a === m.d && m.a > 0;
}

/** Copies the sprite with its centre on the world point (x, y), on whole device pixels, then restores the transform m. */
export function copyCentred(ctx: CanvasRenderingContext2D, m: DOMMatrix, sprite: HTMLCanvasElement, x: number, y: number): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(sprite, Math.round(m.a * x + m.e - sprite.width / 2), Math.round(m.d * y + m.f - sprite.height / 2));
  // Six numbers: handing over the matrix object costs several times more, once per sprite.
  ctx.setTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}
