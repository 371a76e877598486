// Line of sight against a list of segments: one ray just before, at and just after every end
// point and every crossing of two segments, each stopped by the nearest segment it meets. A
// uniform grid over the segments lets a ray test only those near its path, and only until a hit is
// certain to be the nearest; the arithmetic of each test is the plain one, so the points are
// exactly those of testing every segment against every ray.
import { outlinePoints } from './sightOutline';
import { BLIND_SPOKES, CORNER_OFFSET, PARALLEL_EPSILON, crossingPoint, segmentSlack, viewerSpokes } from './sightRules';

/** [x1, y1, x2, y2] in world pixels. */
export type Segment = [number, number, number, number];
/** [angle, x, y]; the points of a polygon are sorted by angle. */
export type PolygonPoint = [number, number, number];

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
  /** x, y of every point rays are aimed at: each segment's two ends, then where two segments cross. */
  targets: Float64Array;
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
  /** Scratch of every cast on this grid, kept so that a cast allocates only its polygon. */
  thetas: Float64Array;
  angles: Float64Array;
  hitX: Float64Array;
  hitY: Float64Array;
  hitAngles: Float64Array;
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
  const crossings = findCrossings(data, slack, count, nx, start, items, ranges);
  const targets = new Float64Array(count * 4 + crossings.length);
  targets.set(data);
  for (let s = 0; s < count; s++) {
    targets[s * 4 + 2] = ends[s * 2];
    targets[s * 4 + 3] = ends[s * 2 + 1];
  }
  targets.set(crossings, count * 4);
  const aims = targets.length / 2;
  return {
    data,
    ends,
    slack,
    count,
    targets,
    x0,
    y0,
    x1: x0 + nx * cell,
    y1: y0 + ny * cell,
    cell,
    nx,
    ny,
    start,
    items,
    thetas: new Float64Array(aims),
    angles: new Float64Array(aims * 3),
    hitX: new Float64Array(aims * 3),
    hitY: new Float64Array(aims * 3),
    hitAngles: new Float64Array(aims * 3),
    tested: new Int32Array(count),
    rays: 0,
  };
}

/** Every pair of segments that shares a cell is tested once: crossing segments share the cell of their crossing. */
function findCrossings(data: Float64Array, slack: Float64Array, count: number, nx: number, start: Int32Array, items: Int32Array, ranges: Int32Array): number[] {
  const found: number[] = [];
  const paired = new Int32Array(count);
  for (let s = 0; s < count; s++) {
    const a = s * 4;
    for (let j = ranges[a + 2]; j <= ranges[a + 3]; j++) {
      for (let i = ranges[a]; i <= ranges[a + 1]; i++) {
        const c = j * nx + i;
        for (let p = start[c], end = start[c + 1]; p < end; p++) {
          const t = items[p];
          if (t <= s || paired[t] === s + 1) continue;
          paired[t] = s + 1;
          const b = t * 4;
          const point = crossingPoint(data[a], data[a + 1], data[a + 2], data[a + 3], slack[s], data[b], data[b + 1], data[b + 2], data[b + 3], slack[t]);
          if (point) found.push(point[0], point[1]);
        }
      }
    }
  }
  return found;
}

/** True when the viewer stands on a wall or where walls meet: the segments near it all share its cell. */
function viewerBlind(grid: SegmentGrid, x: number, y: number): boolean {
  const { data, ends, x0, y0, x1, y1, cell, nx, ny, start, items } = grid;
  if (!(x >= x0 && x <= x1 && y >= y0 && y <= y1)) return false;
  const c = Math.min(ny - 1, Math.floor((y - y0) / cell)) * nx + Math.min(nx - 1, Math.floor((x - x0) / cell));
  let spokes = 0;
  for (let p = start[c], end = start[c + 1]; p < end; p++) {
    const s = items[p];
    spokes += viewerSpokes(data[s * 4], data[s * 4 + 1], data[s * 4 + 2], data[s * 4 + 3], ends[s * 2], ends[s * 2 + 1], x, y);
    if (spokes >= BLIND_SPOKES) return true;
  }
  return false;
}

/**
 * The distinct ray parameters in ascending order, the same set the plain cast collects and sorts:
 * the targets' directions sorted once, then merged with their two neighbours, which keep that order.
 */
function rayAngles(grid: SegmentGrid, x: number, y: number): number {
  const { targets, thetas, angles } = grid;
  const m = thetas.length;
  for (let k = 0; k < m; k++) thetas[k] = Math.atan2(targets[k * 2 + 1] - y, targets[k * 2] - x);
  thetas.sort();
  let n = 0;
  let below = 0;
  let at = 0;
  let above = 0;
  while (above < m) {
    const b = below < m ? thetas[below] - CORNER_OFFSET : Infinity;
    const c = at < m ? thetas[at] : Infinity;
    const d = thetas[above] + CORNER_OFFSET;
    let r: number;
    if (b <= c && b <= d) {
      r = b;
      below++;
    } else if (c <= d) {
      r = c;
      at++;
    } else {
      r = d;
      above++;
    }
    // The same ray again (shared corners, corners in line with the viewer) finds the same point.
    if (!n || angles[n - 1] !== r) angles[n++] = r;
  }
  return n;
}

export function castPolygon(grid: SegmentGrid, x: number, y: number): PolygonPoint[] {
  if (viewerBlind(grid, x, y)) return [];
  const rayCount = rayAngles(grid, x, y);
  const { angles, data, slack, x0, y0, x1, y1, cell, nx, ny, start, items, hitX, hitY, hitAngles } = grid;
  const { tested } = grid;
  // Ray numbers stay below 2^31: past a billion rays the marks start over.
  if (grid.rays > 1 << 30) {
    tested.fill(0);
    grid.rays = 0;
  }
  let hits = 0;
  for (let a = 0; a < rayCount; a++) {
    const r = angles[a];
    const cos = Math.cos(r);
    const sin = Math.sin(r);
    // Enter the grid's box; a ray that misses it meets no segment.
    let tEnter = 0;
    if (x < x0 || x > x1 || y < y0 || y > y1) {
      let lo = 0;
      let hi = Infinity;
      if (cos === 0) {
        if (x < x0 || x > x1) continue;
      } else {
        const ta = (x0 - x) / cos;
        const tb = (x1 - x) / cos;
        lo = Math.max(lo, Math.min(ta, tb));
        hi = Math.min(hi, Math.max(ta, tb));
      }
      if (sin === 0) {
        if (y < y0 || y > y1) continue;
      } else {
        const ta = (y0 - y) / sin;
        const tb = (y1 - y) / sin;
        lo = Math.max(lo, Math.min(ta, tb));
        hi = Math.min(hi, Math.max(ta, tb));
      }
      if (!(lo <= hi)) continue;
      tEnter = lo;
    }
    let i = Math.max(0, Math.min(nx - 1, Math.floor((x + cos * tEnter - x0) / cell)));
    let j = Math.max(0, Math.min(ny - 1, Math.floor((y + sin * tEnter - y0) / cell)));
    const stepX = cos > 0 ? 1 : -1;
    const stepY = sin > 0 ? 1 : -1;
    let tMaxX = cos === 0 ? Infinity : (x0 + (i + (cos > 0 ? 1 : 0)) * cell - x) / cos;
    let tMaxY = sin === 0 ? Infinity : (y0 + (j + (sin > 0 ? 1 : 0)) * cell - y) / sin;
    const tDeltaX = cos === 0 ? Infinity : cell / Math.abs(cos);
    const tDeltaY = sin === 0 ? Infinity : cell / Math.abs(sin);
    const stamp = ++grid.rays;
    let best = Infinity;
    for (;;) {
      const c = j * nx + i;
      for (let p = start[c], end = start[c + 1]; p < end; p++) {
        const s = items[p];
        if (tested[s] === stamp) continue;
        tested[s] = stamp;
        const o = s * 4;
        const dx = data[o + 2];
        const dy = data[o + 3];
        const k = cos * dy - sin * dx;
        if (Math.abs(k) < PARALLEL_EPSILON) continue;
        const qx = data[o] - x;
        const qy = data[o + 1] - y;
        const t = (qx * dy - qy * dx) / k;
        const u = (qx * sin - qy * cos) / k;
        if (t > 0 && u >= -slack[s] && u <= 1 + slack[s] && t < best) best = t;
      }
      // Segments not yet tested lie, with the margin, wholly beyond this cell: none can be nearer.
      const exit = Math.min(tMaxX, tMaxY);
      if (best <= exit) break;
      if (tMaxX < tMaxY) {
        i += stepX;
        if (i < 0 || i >= nx) break;
        tMaxX += tDeltaX;
      } else {
        j += stepY;
        if (j < 0 || j >= ny) break;
        tMaxY += tDeltaY;
      }
    }
    if (best < Infinity) {
      hitAngles[hits] = r;
      hitX[hits] = x + cos * best;
      hitY[hits] = y + sin * best;
      hits++;
    }
  }
  return outlinePoints(hitAngles, hitX, hitY, hits);
}
