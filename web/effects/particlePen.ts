// The context's state over a run of particles. Software drawing pays for every change of
// transform and blending as much as for a small copy, so sprites are copied in device pixels,
// shapes are drawn in the world, and the context changes only between two particles that differ.
import { isPlainScale, type Sprite } from './sizedSprites';

export class ParticlePen {
  /** Whether a device-sized sprite stands for the drawing under the world transform. */
  readonly plain: boolean;
  private inDevice = false;
  private additive: 0 | 1 | -1 = -1;
  /** The caller's smoothing, back with the world transform. */
  private readonly smoothing: boolean;
  /** The opacity of the whole run (a token's, a hidden layer's), under each particle's own; back at the end. */
  readonly group: number;

  constructor(
    readonly ctx: CanvasRenderingContext2D,
    /** The world transform the run starts with, and ends with. */
    readonly m: DOMMatrix,
  ) {
    this.plain = isPlainScale(m);
    this.smoothing = ctx.imageSmoothingEnabled;
    this.group = ctx.globalAlpha;
  }

  blend(add: 0 | 1): void {
    if (add === this.additive) return;
    this.ctx.globalCompositeOperation = add ? 'lighter' : 'source-over';
    this.additive = add;
  }

  /** Back to world coordinates, for a shape. */
  world(): void {
    if (!this.inDevice) return;
    const { m } = this;
    this.ctx.setTransform(m.a, m.b, m.c, m.d, m.e, m.f);
    this.ctx.imageSmoothingEnabled = this.smoothing;
    this.inDevice = false;
  }

  /** Copies the sprite with its centre on the world point (x, y), on whole device pixels; only where `plain`. */
  copyCentred(sprite: Sprite, x: number, y: number): void {
    const { ctx, m } = this;
    if (!this.inDevice) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      // A copy on whole pixels takes every pixel as it is: software drawing filters a smoothed
      // copy all the same, at a cost.
      ctx.imageSmoothingEnabled = false;
      this.inDevice = true;
    }
    ctx.drawImage(sprite, Math.round(m.a * x + m.e - sprite.width / 2), Math.round(m.d * y + m.f - sprite.height / 2));
  }

  /** Leaves the context in the world transform, painting over at the run's opacity. */
  end(): void {
    this.world();
    this.ctx.globalAlpha = this.group;
    this.ctx.globalCompositeOperation = 'source-over';
    this.additive = 0;
  }
}
