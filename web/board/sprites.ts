// Bitmaps of the parts of the board that look the same from one frame to the next (a token's
// disc, frame and ring, its shadow, its condition badges). On a software-rasterised canvas a
// blurred shadow, a scaled frame picture and a dozen paths per token cost a full board tens of
// milliseconds a frame; one copy of a bitmap made once costs next to nothing. A bitmap is kept at
// the board's own resolution and copied at a whole device pixel, so it shows as sharp as drawing
// it anew; a change of what it shows or of the zoom draws it again.

/** A bitmap and what it shows; `key` names its content, `used` when a frame last showed it. */
export interface Sprite {
  canvas: HTMLCanvasElement | null;
  key: string;
  /** Things the key cannot name cheaply (an image), compared by identity. */
  source: unknown;
  used: number;
}

/** A sprite no frame has shown for this long gives its memory back. */
const FORGET_AFTER_MS = 10_000;

/** Sprites of things that come and go (tokens), by their id. */
export class SpriteStore<Id> {
  private readonly sprites = new Map<Id, Sprite>();
  private sweptAt = 0;

  get(id: Id, now: number): Sprite {
    let sprite = this.sprites.get(id);
    if (!sprite) {
      sprite = { canvas: null, key: '', source: null, used: now };
      this.sprites.set(id, sprite);
    }
    sprite.used = now;
    if (now - this.sweptAt > FORGET_AFTER_MS) {
      this.sweptAt = now;
      for (const [other, s] of this.sprites) if (now - s.used > FORGET_AFTER_MS) this.sprites.delete(other);
    }
    return sprite;
  }
}

/**
 * Draws what `paint` draws about (cx, cy), in world pixels and reaching at most `reach` world
 * pixels and `padPx` canvas pixels (a shadow's blur) from that point, through the sprite's bitmap:
 * drawn again only when `key`, `source` or the scale of the context's transform changed. A
 * transform that turns or skews draws directly.
 */
export function drawSprite(
  ctx: CanvasRenderingContext2D,
  sprite: Sprite,
  key: string,
  source: unknown,
  cx: number,
  cy: number,
  reach: number,
  padPx: number,
  paint: (target: CanvasRenderingContext2D) => void,
): void {
  const m = ctx.getTransform();
  if (m.b !== 0 || m.c !== 0 || !(reach > 0)) {
    paint(ctx);
    return;
  }
  const halfW = Math.ceil(reach * Math.abs(m.a) + padPx) + 1;
  const halfH = Math.ceil(reach * Math.abs(m.d) + padPx) + 1;
  const fullKey = `${key}|${m.a}|${m.d}`;
  if (sprite.key !== fullKey || sprite.source !== source || !sprite.canvas) {
    const canvas = sprite.canvas ?? document.createElement('canvas');
    // Setting the size clears the bitmap even when it stays the same.
    canvas.width = 2 * halfW;
    canvas.height = 2 * halfH;
    const target = canvas.getContext('2d');
    if (!target) {
      paint(ctx);
      return;
    }
    target.setTransform(m.a, 0, 0, m.d, halfW - cx * m.a, halfH - cy * m.d);
    paint(target);
    Object.assign(sprite, { canvas, key: fullKey, source });
  }
  // The bitmap's centre lands on the whole device pixel nearest to the point's.
  const x = Math.round(cx * m.a + m.e) - halfW;
  const y = Math.round(cy * m.d + m.f) - halfH;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(sprite.canvas!, x, y);
  ctx.setTransform(m);
}
