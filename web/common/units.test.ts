import { describe, expect, it } from 'vitest';
import { formatMetres, snapToGrid } from './units';

describe('formatMetres', () => {
  it.each([
    [64, '1,5'],
    [100, '2,3'],
    [128, '3'],
    [0, '0'],
    [32, '0,8'], // 0.75 rounds half up
    [640, '15'],
    [21.333333333333332, '0,5'],
  ])('%d px gives "%s"', (px, text) => expect(formatMetres(px)).toBe(text));
});

describe('snapToGrid', () => {
  it('rounds to the nearest multiple of 64 when the grid is on', () => {
    expect(snapToGrid({ x: 95, y: -33 }, true)).toEqual({ x: 64, y: -64 });
  });

  it('returns a new, equal point when the grid is off', () => {
    const p = { x: 95.5, y: 3 };
    const q = snapToGrid(p, false);
    expect(q).toEqual(p);
    expect(q).not.toBe(p);
  });
});
