import { describe, expect, it } from 'vitest';
import { CELL_SIZE as C } from '../core/state';
import type { EffectArea } from './catalogue';
import { newEffectInstance } from './effectInstance';
import { drawEffectOverlays, drawGroundPattern, lightningPoints, MAX_HEXAGONS, MAX_RINGS } from './patterns';

/** Counts the calls a pattern makes, drawing nothing. */
function countingContext(): { ctx: CanvasRenderingContext2D; calls: Record<string, number> } {
  const calls: Record<string, number> = {};
  const target: Record<string, unknown> = {
    createLinearGradient: () => ({ addColorStop: () => undefined }),
    createRadialGradient: () => ({ addColorStop: () => undefined }),
    getTransform: () => new DOMMatrix(),
  };
  const ctx = new Proxy(target, {
    get: (t, key: string) => (key in t ? t[key] : () => void (calls[key] = (calls[key] ?? 0) + 1)),
    set: () => true,
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, calls };
}

const huge = (fx: string): EffectArea => ({ sh: 'circle', fx, x: 0, y: 0, ex: 200 * C, ey: 0 });
const screen = { x0: -800, y0: -450, x1: 800, y1: 450 };

describe('bounded patterns', () => {
  it('a honeycomb draws only its visible part, never more than 2,500 hexagons', () => {
    const { ctx, calls } = countingContext();
    drawGroundPattern(ctx, newEffectInstance(huge('bouclier'), 0, true), 1, 0, screen);
    expect(calls.moveTo).toBeGreaterThan(100);
    expect(calls.moveTo).toBeLessThanOrEqual(MAX_HEXAGONS);
    const wide = countingContext();
    drawGroundPattern(wide.ctx, newEffectInstance(huge('bouclier'), 0, true), 1, 0, { x0: -1e6, y0: -1e6, x1: 1e6, y1: 1e6 });
    expect(wide.calls.moveTo).toBeLessThanOrEqual(MAX_HEXAGONS);
  });

  it('a honeycomb off screen draws nothing', () => {
    const { ctx, calls } = countingContext();
    drawGroundPattern(ctx, newEffectInstance({ ...huge('bouclier'), x: 1e5, ex: 1e5 + C }, 0, true), 1, 0, screen);
    expect(calls.moveTo ?? 0).toBe(0);
  });

  it('a web of 200 cells draws at most 64 rings', () => {
    const { ctx, calls } = countingContext();
    drawGroundPattern(ctx, newEffectInstance(huge('toile'), 0, true), 1, 0, screen);
    // One closed ring per stroke after the threads' own.
    expect(calls.closePath).toBeLessThanOrEqual(MAX_RINGS);
  });

  it('a magic circle of 200 cells sets at most 64 runes', () => {
    const { ctx, calls } = countingContext();
    drawEffectOverlays(ctx, newEffectInstance(huge('bene'), 0, true), 1, 1, 0);
    expect(calls.fillText).toBe(MAX_RINGS);
  });

  it.each([
    ['toile', 'web'],
    ['ronces', 'thorn'],
    ['glace', 'ice'],
  ])('a %s zone looks the same every frame and differs between casts', (fx) => {
    const draw = (seed: number) => {
      const points: number[] = [];
      const ctx = new Proxy({ createLinearGradient: () => ({ addColorStop: () => undefined }) } as Record<string, unknown>, {
        get: (t, key: string) => (key in t ? t[key] : (...args: number[]) => (key === 'lineTo' ? points.push(...args) : undefined)),
        set: () => true,
      }) as unknown as CanvasRenderingContext2D;
      const inst = newEffectInstance({ sh: 'circle', fx, x: 0, y: 0, ex: 3 * C, ey: 0 }, 0, true);
      inst.seed = seed;
      drawGroundPattern(ctx, inst, 1, 0, screen);
      return points;
    };
    expect(draw(7)).toEqual(draw(7));
    expect(draw(7)).not.toEqual(draw(8));
  });

  it.each([
    ['inside a sphere', 'circle', 0, 0],
    ['one reaching the edge of a sphere', 'circle', 200, 1],
    ['inside a cone', 'cone', 0, 1],
  ])('shock rings %s build %i clip', (_, sh, age, clips) => {
    const { ctx, calls } = countingContext();
    drawEffectOverlays(ctx, newEffectInstance({ sh: sh as EffectArea['sh'], fx: 'tonnerre', x: 0, y: 0, ex: 3 * C, ey: 0 }, 0, false), 1, 1, age);
    expect(calls.stroke).toBe(4);
    expect(calls.clip ?? 0).toBe(clips);
  });

  it.each([
    ['a small zone still grows six vines', { sh: 'circle', ex: 8 } as const, 6],
    ['a wide zone grows at most forty', { sh: 'circle', ex: 20 * C } as const, 40],
  ])('brambles: %s, each thorn standing along the step that reached its joint', (_name, shape, vines) => {
    const points: number[][] = [];
    const ctx = new Proxy({} as Record<string, unknown>, {
      get: (t, key: string) => (key === 'moveTo' || key === 'lineTo' ? (x: number, y: number) => void points.push([x, y]) : () => undefined),
      set: () => true,
    }) as unknown as CanvasRenderingContext2D;
    drawGroundPattern(ctx, newEffectInstance({ fx: 'ronces', x: 0, y: 0, ey: 0, ...shape }, 0, true), 1, 0, screen);
    // A vine: its start and five joints, then three thorns of three corners.
    expect(points).toHaveLength(vines * 15);
    for (let v = 0; v < vines; v++) {
      const joints = points.slice(v * 15, v * 15 + 6);
      [1, 3, 5].forEach((k, i) => {
        const tip = points[v * 15 + 6 + i * 3 + 2];
        const step = 0.22 * C;
        expect(tip[0]).toBeCloseTo(joints[k][0] + (5 * (joints[k][0] - joints[k - 1][0])) / step, 6);
        expect(tip[1]).toBeCloseTo(joints[k][1] + (5 * (joints[k][1] - joints[k - 1][1])) / step, 6);
      });
    }
  });

  it('lightning runs through 33 points from one end to the other', () => {
    const pts = lightningPoints(0, 0, 100, 0, 28);
    expect(pts).toHaveLength(66);
    expect([pts[0], pts[1], pts[64], pts[65]]).toEqual([0, 0, 100, 0]);
  });
});
