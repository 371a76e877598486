import { describe, expect, it } from 'vitest';
import { drawParticle, newParticle, type Particle } from './particles';
import { ParticlePen } from './particlePen';

/** Records the points a figure visits, drawing nothing. */
function pathContext(): { ctx: CanvasRenderingContext2D; points: number[][] } {
  const points: number[][] = [];
  const target: Record<string, unknown> = {
    globalAlpha: 1,
    getTransform: () => new DOMMatrix(),
    moveTo: (x: number, y: number) => void points.push([x, y]),
    lineTo: (x: number, y: number) => void points.push([x, y]),
  };
  const ctx = new Proxy(target, {
    get: (t, key: string) => (key in t ? t[key] : () => undefined),
    set: (t, key: string, value) => ((t[key] = value), true),
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, points };
}

const round = (pts: number[][]) => pts.map((p) => p.map((n) => Math.round(n * 100) / 100 + 0));

describe('particle figures', () => {
  it('a star has its points alternately at r and 0.18 r, every eighth of a turn from its angle', () => {
    const { ctx, points } = pathContext();
    const star: Particle = { ...newParticle(0, 0), k: 'star', sz: 10, rot: 0, age: 50, life: 100 };
    drawParticle(new ParticlePen(ctx, new DOMMatrix()), star, 1);
    const k = 1.8 / Math.SQRT2;
    expect(round(points)).toEqual(round([[10, 0], [k, k], [0, 10], [-k, k], [-10, 0], [-k, -k], [0, -10], [k, -k]]));
  });
});
