import { describe, expect, it } from 'vitest';
import { buildSegmentGrid, castPolygon, type Segment } from './rayCast';
import { plainCastPolygon } from './plainRayCast';

/** A small seeded generator so a failing scene can be replayed. */
function seeded(seed: number): () => number {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s / 4294967296;
  };
}

function worldEdges(X: number, Y: number, W: number, H: number): Segment[] {
  return [
    [X - 1, Y - 1, X + W + 1, Y - 1],
    [X + W + 1, Y - 1, X + W + 1, Y + H + 1],
    [X + W + 1, Y + H + 1, X - 1, Y + H + 1],
    [X - 1, Y + H + 1, X - 1, Y - 1],
  ];
}

type SceneKind = 'grid walls' | 'free walls' | 'mixed';

function randomScene(rand: () => number, kind: SceneKind, count: number): Segment[] {
  const size = 64 * 40;
  const segments: Segment[] = [];
  for (let n = 0; n < count; n++) {
    if (kind === 'grid walls' || (kind === 'mixed' && rand() < 0.5)) {
      // Walls on cell lines share end points and lie in line with one another.
      const c = Math.floor(rand() * 40) * 64;
      const r = Math.floor(rand() * 40) * 64;
      const len = Math.floor(rand() * 4) * 64;
      segments.push(rand() < 0.5 ? [c, r, c + len, r] : [c, r, c, r + len]);
    } else {
      const x = rand() * size;
      const y = rand() * size;
      const a = rand() * Math.PI * 2;
      const len = rand() * 300;
      segments.push([x, y, x + Math.cos(a) * len, y + Math.sin(a) * len]);
    }
  }
  return [...segments, ...worldEdges(-128, -128, size + 256, size + 256)];
}

describe('grid cast against the plain cast', () => {
  it.each<[SceneKind, number]>([
    ['grid walls', 60],
    ['free walls', 60],
    ['mixed', 300],
  ])('%s, %i segments: the same points in the same order', (kind, count) => {
    const rand = seeded(count * 31 + kind.length);
    for (let scene = 0; scene < 12; scene++) {
      const segments = randomScene(rand, kind, count);
      const grid = buildSegmentGrid(segments);
      const viewers: [number, number][] = [
        [rand() * 2560, rand() * 2560],
        [Math.round(rand() * 40) * 64, Math.round(rand() * 40) * 64], // on a corner of the cell lines
        [segments[0][0], segments[0][1]], // on a wall's end point
        [(segments[1][0] + segments[1][2]) / 2, (segments[1][1] + segments[1][3]) / 2], // on a wall
        [-500, 1200], // outside the world
      ];
      for (const [x, y] of viewers) expect(castPolygon(grid, x, y)).toEqual(plainCastPolygon(segments, x, y));
    }
    // The plain cast is slow by design; a busy two-core machine needs more than the default 5 s.
  }, 60_000);

  it('handles zero-length walls, a lone point and an empty list', () => {
    const segments: Segment[] = [[100, 100, 100, 100], ...worldEdges(0, 0, 640, 640)];
    const grid = buildSegmentGrid(segments);
    expect(castPolygon(grid, 50, 50)).toEqual(plainCastPolygon(segments, 50, 50));
    expect(castPolygon(buildSegmentGrid([]), 0, 0)).toEqual([]);
  });
});
