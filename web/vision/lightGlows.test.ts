import { describe, expect, it } from 'vitest';
import { glowRadius } from './lightGlows';

describe('glowRadius', () => {
  it.each([20, 48, 49, 150, 600])('keeps a glow of %s device px within half a pixel or 1 %', (r) => {
    expect(Math.abs(glowRadius(r) - r)).toBeLessThanOrEqual(Math.max(0.5, 0.0101 * r));
  });

  it.each([100, 200, 400])('a torch flickering down to 64 % of %s device px takes a few bitmaps, not one per pixel', (r) => {
    const kept = new Set<number>();
    for (let m = 0.64; m <= 1; m += 0.001) kept.add(glowRadius(m * r));
    expect(kept.size).toBeLessThanOrEqual(25);
  });
});
