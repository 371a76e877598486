// The geometry that line of sight is cast over, prepared once per change of walls: the segments
// filed in a uniform grid, so that a ray tests only those near its path and a cast reads only the
// corners near its viewer: the wall ends of a cell are those of its segments that lie in it, and
// where its segments cross is found the first time a cast reads it, so that a change of walls
// costs a cast only the crossings near its viewer.
import { crossingPoint, segmentSlack } from './sightRules';

/** [x1, y1, x2, y2] in world pixels. */
export type Segment = [number, number, number, number];

const MAX_CELLS_PER_SIDE = 256;
/** About two cells per segment keeps each cell's list short without long walks through empty cells. */
const CELLS_PER_SEGMENT = 2;

export interface SegmentGrid {
  /** Per segment: x1, y1, x2 − x1, y2 − y1. */
  data: Float64Array;
  /** Per segment: x2, y2 as given. */
  ends: Float64Array;
  /** Per segment: how far past its ends, in its own lengths, it still stops a ray. */
  slack: Float64Array;
  count: number;
  /** x, y of where two segments cross, for the cells read so far. */
  crossings: Float64Array;
  crossingCount: number;
  /** The crossings in cell c are crossings[2 × k] for crossingStart[c] − 1 ≤ k < crossingEnd[c]; 0 while it is unread. */
  crossingStart: Int32Array;
  crossingEnd: Int32Array;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  cell: number;
  nx: number;
  ny: number;
  /** Segment indices of cell c are items[start[c]] … items[start[c + 1] − 1]. */
  start: Int32Array;
  items: Int32Array;
  /** Per segment, the last ray that tested it: rays are numbered across casts. */
  tested: Int32Array;
  rays: number;
}

export function buildSegmentGrid(segments: readonly Segment[]): SegmentGrid {
  const count = segments.length;
  const data = new Float64Array(count * 4);
  const ends = new Float64Array(count * 2);
  const slack = new Float64Array(count);
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let s = 0; s < count; s++) {
    const [ax, ay, bx, by] = segments[s];
    data[s * 4] = ax;
    data[s * 4 + 1] = ay;
    data[s * 4 + 2] = bx - ax;
    data[s * 4 + 3] = by - ay;
    ends[s * 2] = bx;
    ends[s * 2 + 1] = by;
    slack[s] = segmentSlack(bx - ax, by - ay);
    minX = Math.min(minX, ax, bx);
    minY = Math.min(minY, ay, by);
    maxX = Math.max(maxX, ax, bx);
    maxY = Math.max(maxY, ay, by);
  }
  if (!count) {
    minX = minY = maxX = maxY = 0;
  }
  // Every segment is filed in the cells within this margin of it, far more than rounding can
  // move a ray or a cell edge, or than the slack lets a ray stop past a segment's end, so a ray
  // never passes a segment it could touch without testing it.
  const margin = Math.max(1e-3, Math.max(maxX - minX, maxY - minY, Math.abs(minX), Math.abs(minY)) * 1e-9);
  const x0 = minX - margin;
  const y0 = minY - margin;
  const width = maxX - minX + 2 * margin;
  const height = maxY - minY + 2 * margin;
  const cell = Math.max(Math.sqrt((width * height) / Math.max(1, count * CELLS_PER_SEGMENT)), Math.max(width, height) / MAX_CELLS_PER_SIDE);
  const nx = Math.max(1, Math.min(MAX_CELLS_PER_SIDE, Math.ceil(width / cell)));
  const ny = Math.max(1, Math.min(MAX_CELLS_PER_SIDE, Math.ceil(height / cell)));
  const cellOf = (v: number, origin: number, n: number) => Math.max(0, Math.min(n - 1, Math.floor((v - origin) / cell)));
  // Per segment, the first and last column and row of the cells it is filed in.
  const ranges = new Int32Array(count * 4);
  const start = new Int32Array(nx * ny + 1);
  for (let s = 0; s < count; s++) {
    const ax = data[s * 4];
    const ay = data[s * 4 + 1];
    const bx = ends[s * 2];
    const by = ends[s * 2 + 1];
    const i0 = (ranges[s * 4] = cellOf(Math.min(ax, bx) - margin, x0, nx));
    const i1 = (ranges[s * 4 + 1] = cellOf(Math.max(ax, bx) + margin, x0, nx));
    const j0 = (ranges[s * 4 + 2] = cellOf(Math.min(ay, by) - margin, y0, ny));
    const j1 = (ranges[s * 4 + 3] = cellOf(Math.max(ay, by) + margin, y0, ny));
    for (let j = j0; j <= j1; j++) for (let i = i0; i <= i1; i++) start[j * nx + i + 1]++;
  }
  for (let c = 0; c < nx * ny; c++) start[c + 1] += start[c];
  const items = new Int32Array(start[nx * ny]);
  const fill = start.slice(0, nx * ny);
  for (let s = 0; s < count; s++) {
    for (let j = ranges[s * 4 + 2]; j <= ranges[s * 4 + 3]; j++) {
      for (let i = ranges[s * 4]; i <= ranges[s * 4 + 1]; i++) items[fill[j * nx + i]++] = s;
    }
  }
  const cells = nx * ny;
  return {
    data,
    ends,
    slack,
    count,
    crossings: new Float64Array(64),
    crossingCount: 0,
    crossingStart: new Int32Array(cells),
    crossingEnd: new Int32Array(cells),
    x0,
    y0,
    x1: x0 + nx * cell,
    y1: y0 + ny * cell,
    cell,
    nx,
    ny,
    start,
    items,
    tested: new Int32Array(count),
    rays: 0,
  };
}

/** The cell (x, y) lies in, as points are filed: the grid's edge cells hold what lies past them. */
export function cellAt(grid: SegmentGrid, x: number, y: number): number {
  const { x0, y0, cell, nx, ny } = grid;
  return Math.max(0, Math.min(ny - 1, Math.floor((y - y0) / cell))) * nx + Math.max(0, Math.min(nx - 1, Math.floor((x - x0) / cell)));
}

/**
 * Finds, once, where the segments of cell c cross. Two crossing segments share the cell of their
 * crossing, as each is filed with a margin; a pair that shares other cells too keeps its crossing
 * in that one cell only. Each pair is tested lower index first, as the plain cast does, for the
 * same point to the last bit.
 */
export function readCrossings(grid: SegmentGrid, c: number): void {
  if (grid.crossingStart[c]) return;
  const { data, slack, start, items } = grid;
  grid.crossingStart[c] = grid.crossingCount + 1;
  for (let p = start[c], end = start[c + 1]; p < end; p++) {
    const a = items[p] * 4;
    for (let q = p + 1; q < end; q++) {
      const b = items[q] * 4;
      const point = crossingPoint(data[a], data[a + 1], data[a + 2], data[a + 3], slack[items[p]], data[b], data[b + 1], data[b + 2], data[b + 3], slack[items[q]]);
      if (!point || cellAt(grid, point[0], point[1]) !== c) continue;
      if (grid.crossingCount * 2 === grid.crossings.length) {
        const bigger = new Float64Array(grid.crossings.length * 2);
        bigger.set(grid.crossings);
        grid.crossings = bigger;
      }
      grid.crossings[grid.crossingCount * 2] = point[0];
      grid.crossings[grid.crossingCount * 2 + 1] = point[1];
      grid.crossingCount++;
    }
  }
  grid.crossingEnd[c] = grid.crossingCount;
}
