import { afterEach, describe, expect, it } from 'vitest';
import { writableTable as state } from '../core/state';
import { formatMetres, snapToGrid } from './units';

afterEach(() => {
  state.grid = true;
});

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
    state.grid = true;
    expect(snapToGrid({ x: 95, y: -33 })).toEqual({ x: 64, y: -64 });
  });

  it('returns a new, equal point when the grid is off', () => {
    state.grid = false;
    const p = { x: 95.5, y: 3 };
    const q = snapToGrid(p);
    expect(q).toEqual(p);
    expect(q).not.toBe(p);
  });
});
