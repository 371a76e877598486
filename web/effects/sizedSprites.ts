// The effects' sprites, drawn once at the device size they are shown at and copied half a device
// pixel from where they lie at most.
import { cachedBitmap, newBitmapCache, type Sprite } from '../common/bitmapCache';

export type { Sprite };

/** Pixels held; beyond, the cache starts again from the sprites still in use. */
const MAX_SPRITE_PIXELS = 8_000_000;

const sprites = newBitmapCache(MAX_SPRITE_PIXELS);

/** Counts the times the cache started again: an index of its sprites kept elsewhere is stale when it changes. */
export function spriteGeneration(): number {
  return sprites.generation;
}

/** The sprite named by `key`, `paint` drawing it once on a blank w × h canvas; say whether it clips. */
export function sizedSprite(key: string, w: number, h: number, paint: (c: CanvasRenderingContext2D) => void, clips = false): Sprite {
  const sprite = cachedBitmap(sprites, key, w, h, paint, clips);
  if (!sprite) throw new Error('canvas 2D context unavailable');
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
