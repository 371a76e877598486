// Tileable value noise for the drifting clouds of the fog.
import type { MakeSurface, Surface, Surface2D } from './cloudPainting';

const OCTAVE_GRIDS = [3, 6, 12, 24, 48];
const OCTAVE_WEIGHTS = [0.5, 0.26, 0.14, 0.07, 0.03];

function xorshift(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return (state % 10000) / 10000;
  };
}

function smooth(t: number): number {
  return t * t * (3 - 2 * t);
}

/** The noise value 0..1 of every pixel, row by row; the edges wrap so the tile repeats seamlessly. */
export function cloudNoise(seed: number, size: number): Float32Array {
  const out = new Float32Array(size * size);
  OCTAVE_GRIDS.forEach((n, k) => {
    const next = xorshift(seed * 7919 + k * 104729);
    const grid = new Float64Array(n * n);
    for (let i = 0; i < grid.length; i++) grid[i] = next();
    const weight = OCTAVE_WEIGHTS[k];
    for (let y = 0; y < size; y++) {
      const gy = (y / size) * n;
      const y0 = Math.floor(gy);
      const ty = smooth(gy - y0);
      const r0 = (y0 % n) * n;
      const r1 = ((y0 + 1) % n) * n;
      for (let x = 0; x < size; x++) {
        const gx = (x / size) * n;
        const x0 = Math.floor(gx);
        const tx = smooth(gx - x0);
        const c0 = x0 % n;
        const c1 = (x0 + 1) % n;
        const top = grid[r0 + c0] + (grid[r0 + c1] - grid[r0 + c0]) * tx;
        const bottom = grid[r1 + c0] + (grid[r1 + c1] - grid[r1 + c0]) * tx;
        out[y * size + x] += (top + (bottom - top) * ty) * weight;
      }
    }
  });
  return out;
}

export function makeCloudTexture(
  make: MakeSurface,
  seed: number,
  size: number,
  rgb: readonly [number, number, number],
  low: number,
  high: number,
): Surface {
  const canvas = make(size, size);
  const ctx = (canvas as OffscreenCanvas).getContext('2d') as Surface2D | null;
  if (!ctx) return canvas;
  const image = ctx.createImageData(size, size);
  const noise = cloudNoise(seed, size);
  for (let i = 0; i < noise.length; i++) {
    const v = noise[i];
    const shade = 0.85 + 0.3 * v;
    image.data[i * 4] = rgb[0] * shade;
    image.data[i * 4 + 1] = rgb[1] * shade;
    image.data[i * 4 + 2] = rgb[2] * shade;
    image.data[i * 4 + 3] = 255 * smooth(Math.max(0, Math.min(1, (v - low) / (high - low))));
  }
  ctx.putImageData(image, 0, 0);
  return canvas;
}
