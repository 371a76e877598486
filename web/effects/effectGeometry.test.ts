import { describe, expect, it } from 'vitest';
import { CELL_SIZE as C, writableTable as state } from '../core/state';
import type { EffectArea } from './catalogue';
import { effectAreaCells, effectBox, MAX_EFFECT_CELLS, traceEffectShape, validateEffectArea, vfxHitTest } from './effectGeometry';
import { boltFlightTime, emissionRate } from './effectInstance';
import { seededRandom } from './seededRandom';
import { releasedArea, vfxDragEnd, vfxStartPoint } from './vfxTool';

const area = (sh: EffectArea['sh'], ex: number, ey = 0, x = 0, y = 0): EffectArea => ({ sh, fx: 'feu', x, y, ex, ey });

/** The path a shape traces, as the list of points it visits. */
function outline(a: EffectArea, k = 1): number[][] {
  const pts: number[][] = [];
  traceEffectShape(
    {
      beginPath: () => undefined,
      closePath: () => undefined,
      moveTo: (x: number, y: number) => void pts.push([x, y]),
      lineTo: (x: number, y: number) => void pts.push([x, y]),
      arc: (x: number, y: number, r: number) => void pts.push([x, y, r]),
    } as unknown as CanvasRenderingContext2D,
    a,
    k,
  );
  return pts.map((p) => p.map((n) => Math.round(n * 100) / 100 + 0));
}

describe('seeded generator', () => {
  it('reads seed 0 as 1, and its first draw is the first step of the recurrence', () => {
    const zero = seededRandom(0);
    const one = seededRandom(1);
    const first = zero();
    expect(first).toBe(1015568748 / 2 ** 32);
    expect(one()).toBe(first);
    expect([zero(), zero()]).toEqual([one(), one()]);
  });

  it('stays in [0, 1) and reads the seed as an unsigned 32-bit number', () => {
    const r = seededRandom(2 ** 32 + 5);
    const same = seededRandom(5);
    for (let i = 0; i < 1000; i++) {
      const v = r();
      expect(v).toBeGreaterThanOrEqual(0);
      expect(v).toBeLessThan(1);
      expect(v).toBe(same());
    }
  });
});

describe('shapes', () => {
  it.each([
    ['circle', area('circle', 128), [[0, 0, 128]], Math.PI * 4],
    ['burst of length 0 draws 1 px', area('burst', 0), [[0, 0, 1]], 0],
    ['cone: the far edge as wide as it is long', area('cone', 128), [[0, 0], [128, 64], [128, -64]], 2],
    ['line one cell wide', area('line', 128), [[0, 32], [128, 32], [128, -32], [0, -32]], 2],
    ['beam 0.22 cell each side', area('beam', 128), [[0, 14.08], [128, 14.08], [128, -14.08], [0, -14.08]], 0.88],
    ['zero-length cone points right', area('cone', 0), [[0, 0], [0, 0], [0, 0]], 0],
  ])('%s', (_name, a, points, cells) => {
    expect(outline(a)).toEqual(points);
    expect(effectAreaCells(a)).toBeCloseTo(cells, 6);
  });

  it.each([
    ['circle at len + 1', area('circle', 100), [101, 0], true],
    ['circle beyond len + 1', area('circle', 100), [101.5, 0], false],
    ['cone tip at len + 1', area('cone', 100), [101, 0], true],
    ['cone beyond its far edge', area('cone', 100), [101.5, 0], false],
    ['cone edge with a pixel of slack', area('cone', 100), [50, 26], true],
    ['outside the cone', area('cone', 100), [50, 27], false],
    ['behind the origin', area('line', 100), [-1, 0], false],
    ['line at half width + 1', area('line', 100), [50, 33], true],
    ['line just outside', area('line', 100), [50, 33.5], false],
    ['beam is narrower', area('beam', 100), [50, 20], false],
    ['bolt along a diagonal', area('bolt', 100, 100), [70, 70], true],
  ])('hit test: %s', (_name, a, [x, y], inside) => {
    expect(vfxHitTest(a, x, y)).toBe(inside);
  });

  it.each([
    ['circle half grown', area('circle', 138, 20, 10, 20), 0.5, [-54, -44, 74, 84]],
    ['cone: its far edge', area('cone', 128), 1, [0, -64, 128, 64]],
    ['line pointing up: its width', area('line', 0, -128), 1, [-32, -128, 32, 0]],
    ['beam on a diagonal', area('beam', 100, 100), 1, [-9.96, -9.96, 109.96, 109.96]],
  ])('box of the %s', (_name, a, k, [x0, y0, x1, y1]) => {
    const box = effectBox(a, k);
    expect([box.x0, box.y0, box.x1, box.y1].map((n) => Math.round(n * 100) / 100)).toEqual([x0, y0, x1, y1]);
  });
});

describe('gestures', () => {
  it.each([
    ['150 px gives 2 cells', 150, 128],
    ['20 px gives 1 cell', 20, 64],
    ['a pixel or less stays', 1, 1],
  ])('with the grid on, %s', (_name, dragged, radius) => {
    const end = vfxDragEnd(area('circle', 0), { x: dragged, y: 0 }, true);
    expect(end.x).toBeCloseTo(radius, 6);
  });

  it('bolts and beams end on the centre of a token under the pointer', () => {
    expect(vfxDragEnd(area('bolt', 0), { x: 150, y: 10 }, true, () => ({ x: 160, y: 32 }))).toEqual({ x: 160, y: 32 });
    expect(vfxDragEnd(area('beam', 0), { x: 150, y: 10 }, true, () => null)).toEqual({ x: 150, y: 10 });
  });

  it.each([
    ['circle', { ex: C, ey: 0 }],
    ['burst', { ex: 0.9 * C, ey: 0 }],
    ['cone', null],
    ['line', null],
    ['bolt', null],
    ['beam', null],
  ] as const)('a click with the %s shape', (sh, end) => {
    const got = releasedArea(area(sh, 7, 0));
    expect(got && { ex: got.ex, ey: got.ey }).toEqual(end);
  });

  it('a drag of 8 px is no click', () => {
    expect(releasedArea(area('cone', 8))).toEqual(area('cone', 8));
  });

  // A size 1 token stands on the cell (1, 1); the press is at (100, 90) on it, or at (300, 290) off it.
  it.each([
    ['a cone on a token starts at its centre', 'cone', true, true, { x: 96, y: 96 }],
    ['a line on a token starts at its centre', 'line', true, true, { x: 96, y: 96 }],
    ['a circle on a token takes the nearest corner', 'circle', true, true, { x: 128, y: 64 }],
    ['a burst on a token takes its cell centre', 'burst', true, true, { x: 96, y: 96 }],
    ['a cone off tokens takes the nearest corner', 'cone', true, false, { x: 320, y: 320 }],
    ['a line off tokens takes its cell centre', 'line', true, false, { x: 288, y: 288 }],
    ['a bolt off tokens takes its cell centre', 'bolt', true, false, { x: 288, y: 288 }],
    ['without the grid, the point itself', 'circle', false, false, { x: 300, y: 290 }],
    ['without the grid, a beam still starts on a token centre', 'beam', false, true, { x: 96, y: 96 }],
  ] as const)('start point: %s', (_name, sh, grid, onToken, start) => {
    state.grid = grid;
    state.tokens = [{ id: 1, name: 'A', color: '#123456', x: 1, y: 1, size: 1, hp: 1, max: 1, init: 0, vision: 0, hidden: false }];
    expect(vfxStartPoint(sh, onToken ? { x: 100, y: 90 } : { x: 300, y: 290 })).toEqual(start);
  });
});

describe('timings and rates', () => {
  it.each([
    [0, 240],
    [2 * C, 240],
    [7.5 * C, 500],
    [15 * C, 700],
    [100 * C, 700],
  ])('a bolt %d px long flies %d ms', (len, ms) => {
    expect(boltFlightTime(len)).toBeCloseTo(ms, 6);
  });

  it.each([
    ['small one-shot takes the floor', area('circle', 16), false, 40],
    ['1-cell sphere', area('circle', C), false, Math.PI * 36],
    ['large one-shot is capped', area('circle', 10 * C), false, 320],
    ['lasting zone', area('circle', 2 * C), true, 125.66],
    ['large lasting zone is capped', area('circle', 10 * C), true, 140],
  ])('emission: %s', (_name, a, stay, rate) => {
    expect(emissionRate({ v: a, stay })).toBeCloseTo(rate, 1);
  });
});

describe('areas from outside', () => {
  it.each([
    ['unknown effect', { sh: 'circle', fx: 'lave', x: 0, y: 0, ex: 1, ey: 0 }, null],
    ['unknown shape', { sh: 'star', fx: 'feu', x: 0, y: 0, ex: 1, ey: 0 }, null],
    ['no payload', null, null],
    ['text coordinates read as numbers, rounded', { sh: 'line', fx: 'feu', x: '10.4', y: 'abc', ex: 20.6, ey: null }, { sh: 'line', fx: 'feu', x: 10, y: 0, ex: 21, ey: 0 }],
    ['a coordinate beyond a million pixels', { sh: 'line', fx: 'feu', x: 0, y: 0, ex: 1e9, ey: 0 }, null],
    ['an infinite coordinate', { sh: 'circle', fx: 'feu', x: 0, y: 0, ex: Infinity, ey: 0 }, null],
    ['a length beyond 200 cells is cut', { sh: 'cone', fx: 'feu', x: 0, y: 0, ex: 900000, ey: 0 }, { sh: 'cone', fx: 'feu', x: 0, y: 0, ex: MAX_EFFECT_CELLS * C, ey: 0 }],
  ])('%s', (_name, value, expected) => {
    expect(validateEffectArea(value)).toEqual(expected);
  });

  it('keeps nothing of the payload but the six fields', () => {
    expect(validateEffectArea({ sh: 'circle', fx: 'feu', x: 1, y: 2, ex: 3, ey: 4, owner: 'x', id: 'y' })).toEqual({ sh: 'circle', fx: 'feu', x: 1, y: 2, ex: 3, ey: 4 });
  });
});
