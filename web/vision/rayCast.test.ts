import { describe, expect, it } from 'vitest';
import { castPolygon, type PolygonPoint } from './rayCast';
import { buildSegmentGrid, type Segment } from './segmentGrid';
import { plainCastPolygon } from './plainRayCast';
import { CORNER_OFFSET } from './sightRules';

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

const box = (x0: number, y0: number, x1: number, y1: number): Segment[] => [
  [x0, y0, x1, y0],
  [x1, y0, x1, y1],
  [x1, y1, x0, y1],
  [x0, y1, x0, y0],
];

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

/**
 * Rooms of 3 to 6 cells a side on the cell lines; every inner side has a doorway of one cell, a
 * third of them shut by a door, and walls meet end to end or end on a wall's middle.
 */
function roomsScene(rand: () => number, rooms: number): { segments: Segment[]; size: number } {
  const lines = () => {
    const at = [0];
    for (let k = 0; k < rooms; k++) at.push(at[k] + (3 + Math.floor(rand() * 4)) * 64);
    return at;
  };
  const xs = lines();
  const ys = lines();
  const segments: Segment[] = [...box(0, 0, xs[rooms], ys[rooms])];
  const side = (a: number, b: number, put: (a: number, b: number) => Segment) => {
    const gap = a + (1 + Math.floor(rand() * ((b - a) / 64 - 2))) * 64;
    segments.push(put(a, gap), put(gap + 64, b));
    if (rand() < 1 / 3) segments.push(put(gap, gap + 64));
  };
  for (let j = 0; j < rooms; j++) {
    for (let i = 0; i < rooms; i++) {
      if (j > 0) side(xs[i], xs[i + 1], (a, b) => [a, ys[j], b, ys[j]]);
      if (i > 0) side(ys[j], ys[j + 1], (a, b) => [xs[i], a, xs[i], b]);
    }
  }
  const size = Math.max(xs[rooms], ys[rooms]);
  return { segments: [...segments, ...worldEdges(-64, -64, size + 128, size + 128)], size };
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
        [(segments[2][0] + segments[2][2]) / 2 + 1e-3, (segments[2][1] + segments[2][3]) / 2], // beside a wall
        [-500, 1200], // outside the world
      ];
      for (const [x, y] of viewers) expect(castPolygon(grid, x, y)).toEqual(plainCastPolygon(segments, x, y));
    }
    // The plain cast is slow by design; a busy two-core machine needs more than the default 5 s.
  }, 60_000);

  it('a sheet of rooms with doorways, some shut by a door: the same points in the same order', () => {
    const rand = seeded(99);
    for (let scene = 0; scene < 4; scene++) {
      const { segments, size } = roomsScene(rand, 6);
      const grid = buildSegmentGrid(segments);
      for (let viewer = 0; viewer < 16; viewer++) {
        const [x, y] = [rand() * size, rand() * size];
        expect(castPolygon(grid, x, y), `from (${x}, ${y})`).toEqual(plainCastPolygon(segments, x, y));
      }
    }
  }, 60_000);

  it('a viewer shut in a room reads none of the crossings far from it; one in the open does', () => {
    const rand = seeded(5);
    const far: Segment[] = Array.from({ length: 40 }, () => {
      const [x, y, a] = [1500 + rand() * 900, 1500 + rand() * 900, rand() * Math.PI];
      return [x, y, x + Math.cos(a) * 300, y + Math.sin(a) * 300];
    });
    const segments = [...box(64, 64, 256, 256), ...far, ...worldEdges(0, 0, 2560, 2560)];
    const grid = buildSegmentGrid(segments);
    expect(castPolygon(grid, 160, 160)).toEqual(plainCastPolygon(segments, 160, 160));
    expect(grid.crossingCount).toBe(0);
    expect(castPolygon(grid, 1000, 1000)).toEqual(plainCastPolygon(segments, 1000, 1000));
    expect(grid.crossingCount).toBeGreaterThan(0);
  });

  it('handles zero-length walls, a lone point and an empty list', () => {
    const segments: Segment[] = [[100, 100, 100, 100], ...worldEdges(0, 0, 640, 640)];
    const grid = buildSegmentGrid(segments);
    expect(castPolygon(grid, 50, 50)).toEqual(plainCastPolygon(segments, 50, 50));
    expect(castPolygon(buildSegmentGrid([]), 0, 0)).toEqual([]);
  });
});

/** Both casts, which must agree; the grid's polygon is returned. */
function sight(segments: Segment[], x: number, y: number): PolygonPoint[] {
  const polygon = castPolygon(buildSegmentGrid(segments), x, y);
  expect(polygon).toEqual(plainCastPolygon(segments, x, y));
  return polygon;
}

/** Even-odd rule; the point must not lie on the outline. */
function inside(polygon: readonly PolygonPoint[], x: number, y: number): boolean {
  let odd = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const [, xi, yi] = polygon[i];
    const [, xj, yj] = polygon[j];
    if (yi > y !== yj > y && x < xj + ((y - yj) * (xi - xj)) / (yi - yj)) odd = !odd;
  }
  return odd;
}

/** The distance from (x, y) along direction a to the nearest segment, every segment tested. */
function nearestWall(segments: readonly Segment[], x: number, y: number, a: number): number {
  let best = Infinity;
  for (const [x1, y1, x2, y2] of segments) {
    const dx = x2 - x1;
    const dy = y2 - y1;
    const k = Math.cos(a) * dy - Math.sin(a) * dx;
    if (k === 0) continue;
    const t = ((x1 - x) * dy - (y1 - y) * dx) / k;
    const u = ((x1 - x) * Math.sin(a) - (y1 - y) * Math.cos(a)) / k;
    if (t > 0 && u >= 0 && u <= 1) best = Math.min(best, t);
  }
  return best;
}

/** Where the polygon's outline lies from (x, y) along direction a. */
function outlineDistance(polygon: readonly PolygonPoint[], x: number, y: number, a: number): number {
  const edges: Segment[] = polygon.map(([, px, py], i) => {
    const [, qx, qy] = polygon[(i + 1) % polygon.length];
    return [px, py, qx, qy];
  });
  return nearestWall(edges, x, y, a);
}

/** A square pillar of 100 px from (x, y). */
const pillar = (x: number, y: number): Segment[] => box(x, y, x + 100, y + 100);

describe('what a viewer sees', () => {
  const world = box(0, 0, 1000, 1000);
  const lone: Segment = [400, 200, 400, 800];
  /** Short walls above and below the middle band, so that the grid has many small cells. */
  const clutter: Segment[] = Array.from({ length: 48 }, (_, k): Segment => {
    const x = 40 + (k % 12) * 80;
    const y = k < 24 ? 30 + Math.floor(k / 12) * 40 : 870 + Math.floor((k - 24) / 12) * 40;
    return [x, y, x + 20, y + 10];
  });
  /** From x = 50 to 950 between y = 480 and 520, its sides in pieces of 100 px. */
  const corridor: Segment[] = [[50, 480, 50, 520], [950, 480, 950, 520]];
  for (let x = 50; x < 950; x += 100) corridor.push([x, 480, x + 100, 480], [x, 520, x + 100, 520]);

  it.each<[string, Segment[], [number, number], [number, number][], [number, number][]]>([
    ['a wall seen from the left hides its right', [lone, ...world], [200, 500], [[300, 500], [450, 50]], [[600, 500], [401, 700]]],
    ['a wall seen from the right hides its left', [lone, ...world], [600, 500], [[500, 500], [350, 50]], [[200, 500], [399, 700]]],
    ['the free end of a lone wall sees all round', [lone, ...world], [400, 200], [[200, 500], [600, 500], [400, 100]], []],
    ['walls crossing: the wedge below the crossing is seen', [[300, 300, 700, 500], [300, 500, 700, 300], ...world], [500, 900], [[500, 410], [350, 480], [650, 480]], [[500, 390], [500, 200]]],
    ['a V of two walls seen from inside its point', [[200, 200, 500, 700], [500, 700, 800, 200], ...world], [500, 400], [[500, 690], [300, 300]], [[500, 710], [500, 900]]],
    ['walls in line seen edge-on, sharing an end, hide nothing', [[300, 500, 500, 500], [500, 500, 700, 500], ...world], [100, 500], [[600, 490], [600, 510], [900, 500]], []],
    ['two walls sharing an end: the ray through the shared corner does not slip between them', [[400, 400, 600, 400], [400, 400, 400, 600], ...world], [300, 300], [[700, 300], [300, 700], [450, 390]], [[500, 500], [450, 600], [401, 401]]],
    ['a ray grazing two corners in line with the viewer', [...pillar(300, 200), ...pillar(500, 400), ...world], [100, 100], [[790, 800], [700, 720]], [[450, 250], [700, 450], [800, 790]]],
    ['three walls crossing at one point', [[300, 500, 700, 500], [500, 300, 500, 700], [300, 300, 700, 700], ...world], [450, 400], [[480, 350], [350, 320]], [[600, 400], [400, 450], [550, 600]]],
    // Every ray but those down the corridor stops near, on a piece of its sides: what lies down it is read all the same.
    ['a long corridor seen from its closed end', [...corridor, ...clutter, ...world], [80, 500], [[900, 500], [940, 490]], [[500, 300], [500, 700], [30, 500]]],
    ['a far strip through a slit in a room', [[100, 100, 300, 100], [100, 300, 300, 300], [100, 100, 100, 300], [300, 100, 300, 195], [300, 205, 300, 300], ...clutter, ...world], [200, 200], [[950, 200], [600, 201]], [[900, 100], [900, 400], [50, 200]]],
  ])('%s', (_, segments, [x, y], seen, hidden) => {
    const polygon = sight(segments, x, y);
    for (const [px, py] of seen) expect(inside(polygon, px, py), `sees (${px}, ${py})`).toBe(true);
    for (const [px, py] of hidden) expect(inside(polygon, px, py), `does not see (${px}, ${py})`).toBe(false);
  });

  it.each<[string, Segment[], number, number]>([
    ['on a wall between its ends', [lone, ...world], 400, 500],
    ['where two walls cross', [[300, 300, 700, 500], [300, 500, 700, 300], ...world], 500, 400],
    ['where a wall goes on in line with another', [[400, 200, 400, 500], [400, 500, 400, 800], ...world], 400, 500],
    ['in the corner of a room', [...box(200, 200, 600, 600), ...world], 200, 600],
    ['on a wall that only its slack reaches', [lone, ...world], 400 + 1e-7, 500],
  ])('a viewer %s sees nothing', (_, segments, x, y) => {
    expect(sight(segments, x, y)).toEqual([]);
  });

  it.each<[number, number, number, number]>([
    [64, 64, 192, 512],
    [64, 64, 384, 256],
    [64, 64, 384, 512],
  ])('no ray slips out of the room (%i, %i)–(%i, %i) through a corner, from any cell centre', (x0, y0, x1, y1) => {
    const room = [...box(x0, y0, x1, y1), ...box(-1, -1, 1025, 1025)];
    for (let x = x0 + 32; x < x1; x += 64) {
      for (let y = y0 + 32; y < y1; y += 64) {
        const out = sight(room, x, y).filter(([, px, py]) => px < x0 - 1e-6 || px > x1 + 1e-6 || py < y0 - 1e-6 || py > y1 + 1e-6);
        expect(out, `from (${x}, ${y})`).toEqual([]);
      }
    }
  });

  it('on random scenes the outline lies, in every direction, on the nearest wall', () => {
    const rand = seeded(7);
    for (let scene = 0; scene < 6; scene++) {
      const segments = randomScene(rand, scene % 2 ? 'free walls' : 'mixed', 80);
      const grid = buildSegmentGrid(segments);
      // Rays pass each corner and crossing CORNER_OFFSET away: between them and it the outline cuts a sliver.
      const targets: [number, number][] = segments.flatMap(([x1, y1, x2, y2]) => [[x1, y1], [x2, y2]] as [number, number][]);
      segments.forEach(([ax, ay, bx, by], s) => {
        for (const [cx, cy, dx, dy] of segments.slice(s + 1)) {
          const denom = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
          const u = ((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / denom;
          const v = ((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / denom;
          if (u > 0 && u < 1 && v > 0 && v < 1) targets.push([ax + u * (bx - ax), ay + u * (by - ay)]);
        }
      });
      for (let viewer = 0; viewer < 4; viewer++) {
        const [x, y] = [rand() * 2560, rand() * 2560];
        const polygon = castPolygon(grid, x, y);
        const aims = targets.map(([tx, ty]) => Math.atan2(ty - y, tx - x));
        for (let n = 0; n < 3000; n++) {
          const a = -Math.PI + (2 * Math.PI * (n + rand())) / 3000;
          if (aims.some((t) => Math.abs(Math.atan2(Math.sin(a - t), Math.cos(a - t))) < 2 * CORNER_OFFSET)) continue;
          const truth = nearestWall(segments, x, y, a);
          expect(Math.abs(outlineDistance(polygon, x, y, a) - truth), `from (${x}, ${y}) towards ${a}`).toBeLessThan(1e-4 * Math.max(1, truth));
        }
      }
    }
  }, 60_000);
});
