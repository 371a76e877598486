// The glow of a light as a bitmap of its device size: filling a radial gradient over a light's
// reach at every frame cost a board of eight torches milliseconds in software, where filling the
// line of sight with a copy of the same pixels costs a fraction. A flickering light takes a few
// radii, each kept.
import { cachedBitmap, newBitmapCache, type Sprite } from '../common/bitmapCache';

/** Pixels held; beyond, the glows are made again as they are needed. */
const MAX_GLOW_PIXELS = 6_000_000;
/** Glows wider than this on screen are filled as gradients each frame rather than kept. */
const MAX_GLOW_PX = 2048;

const glows = newBitmapCache(MAX_GLOW_PIXELS);

/** The glow's gradient of radius r about (x, y), its stops' opacities times `alpha`. */
export function glowGradient(ctx: CanvasRenderingContext2D, rgb: readonly number[], x: number, y: number, r: number, alpha: number): CanvasGradient {
  const [cr, cg, cb] = rgb;
  const glow = ctx.createRadialGradient(x, y, 0, x, y, r);
  glow.addColorStop(0, `rgba(${cr},${cg},${cb},${0.45 * alpha})`);
  glow.addColorStop(0.35, `rgba(${Math.trunc(cr * 0.85)},${Math.trunc(cg * 0.7)},${Math.trunc(cb * 0.6)},${0.22 * alpha})`);
  glow.addColorStop(1, 'rgba(0,0,0,0)');
  return glow;
}

/** Glows up to this device radius keep their exact size; wider ones take the nearest of 2 % steps. */
const EXACT_GLOW_RADIUS = 48;
const GLOW_STEP = Math.log(1.02);

/**
 * The device radius a glow is kept at: a torch's flicker spans a third of its radius, and a bitmap
 * for every whole pixel of it outgrew the memory kept for glows at a large zoom, making them anew
 * at every frame; a soft edge moved by 1 % cannot be seen.
 */
export function glowRadius(r: number): number {
  if (r <= EXACT_GLOW_RADIUS) return Math.round(r);
  return Math.round(EXACT_GLOW_RADIUS * Math.exp(Math.round(Math.log(r / EXACT_GLOW_RADIUS) / GLOW_STEP) * GLOW_STEP));
}

function glowBitmap(rgb: readonly number[], radius: number): Sprite | null {
  const side = 2 * radius;
  return cachedBitmap(glows, `${rgb.join(',')}|${radius}`, side, side, (c) => {
    c.fillStyle = glowGradient(c, rgb, radius, radius, radius, 1);
    c.fillRect(0, 0, side, side);
  });
}

/**
 * The fill for a light's glow of radius R about the world point (x, y) at the flicker `alpha`, under
 * the board's transform m: a pattern of the kept bitmap laid on whole device pixels (half a pixel
 * from the gradient's centre at most, its radius within 1 %) with `alpha` as the opacity to fill
 * it under, or the gradient itself where the transform turns or the glow is too wide.
 */
export function glowFill(ctx: CanvasRenderingContext2D, m: DOMMatrix, rgb: readonly number[], x: number, y: number, R: number, alpha: number): { fill: CanvasGradient | CanvasPattern; alpha: number } {
  const k = m.a;
  const radius = glowRadius(R * k);
  const plain = m.b === 0 && m.c === 0 && m.d === k && k > 0;
  const bitmap = plain && radius >= 1 && 2 * radius <= MAX_GLOW_PX ? glowBitmap(rgb, radius) : null;
  const pattern = bitmap && ctx.createPattern(bitmap, 'no-repeat');
  if (!pattern) return { fill: glowGradient(ctx, rgb, x, y, R, alpha), alpha: 1 };
  // Pattern space to the world, so that each bitmap pixel lands on one device pixel.
  const left = Math.round(x * k + m.e - radius);
  const top = Math.round(y * k + m.f - radius);
  pattern.setTransform(new DOMMatrix([1 / k, 0, 0, 1 / k, (left - m.e) / k, (top - m.f) / k]));
  return { fill: pattern, alpha };
}
