// Line of sight against a list of segments: one ray just before, at and just after every end
// point, each stopped by the nearest segment it crosses. A uniform grid over the segments lets a
// ray test only those near its path, and only until a hit is certain to be the nearest; the
// arithmetic of each test is the plain one, so the points are exactly those of testing every
// segment against every ray.

/** [x1, y1, x2, y2] in world pixels. */
export type Segment = [number, number, number, number];
/** [angle, x, y]; the points of a polygon are sorted by angle. */
export type PolygonPoint = [number, number, number];

/** Angular offset of the two rays that pass beside each corner. */
export const CORNER_OFFSET = 0.0001;
/** Below this the ray and the segment count as parallel. */
export const PARALLEL_EPSILON = 1e-9;
const MAX_CELLS_PER_SIDE = 256;
/** About two cells per segment keeps each cell's list short without long walks through empty cells. */
const CELLS_PER_SEGMENT = 2;

export interface SegmentGrid {
  /** Per segment: x1, y1, x2 − x1, y2 − y1. */
  data: Float64Array;
  /** Per segment: x2, y2 as given. */
  ends: Float64Array;
  count: number;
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
  angles: Float64Array;
  /** Per segment, the last ray that tested it: rays are numbered across casts. */
  tested: Int32Array;
  rays: number;
}

export function buildSegmentGrid(segments: readonly Segment[]): SegmentGrid {
  const count = segments.length;
  const data = new Float64Array(count * 4);
  const ends = new Float64Array(count * 2);
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  segments.forEach(([ax, ay, bx, by], i) => {
    data[i * 4] = ax;
    data[i * 4 + 1] = ay;
    data[i * 4 + 2] = bx - ax;
    data[i * 4 + 3] = by - ay;
    ends[i * 2] = bx;
    ends[i * 2 + 1] = by;
    minX = Math.min(minX, ax, bx);
    minY = Math.min(minY, ay, by);
    maxX = Math.max(maxX, ax, bx);
    maxY = Math.max(maxY, ay, by);
  });
  if (!count) {
    minX = minY = maxX = maxY = 0;
  }
  // Every segment is filed in the cells within this margin of it, far more than rounding can
  // move a ray or a cell edge, so a ray never passes a segment it could touch without testing it.
  const margin = Math.max(1e-3, Math.max(maxX - minX, maxY - minY, Math.abs(minX), Math.abs(minY)) * 1e-9);
  const x0 = minX - margin;
  const y0 = minY - margin;
  const width = maxX - minX + 2 * margin;
  const height = maxY - minY + 2 * margin;
  const cell = Math.max(Math.sqrt((width * height) / Math.max(1, count * CELLS_PER_SEGMENT)), Math.max(width, height) / MAX_CELLS_PER_SIDE);
  const nx = Math.max(1, Math.min(MAX_CELLS_PER_SIDE, Math.ceil(width / cell)));
  const ny = Math.max(1, Math.min(MAX_CELLS_PER_SIDE, Math.ceil(height / cell)));
  const span = (lo: number, hi: number, origin: number, n: number): [number, number] => [
    Math.max(0, Math.min(n - 1, Math.floor((lo - margin - origin) / cell))),
    Math.max(0, Math.min(n - 1, Math.floor((hi + margin - origin) / cell))),
  ];
  const ranges = new Int32Array(count * 4);
  const start = new Int32Array(nx * ny + 1);
  segments.forEach(([ax, ay, bx, by], s) => {
    const [i0, i1] = span(Math.min(ax, bx), Math.max(ax, bx), x0, nx);
    const [j0, j1] = span(Math.min(ay, by), Math.max(ay, by), y0, ny);
    ranges.set([i0, i1, j0, j1], s * 4);
    for (let j = j0; j <= j1; j++) for (let i = i0; i <= i1; i++) start[j * nx + i + 1]++;
  });
  for (let c = 0; c < nx * ny; c++) start[c + 1] += start[c];
  const items = new Int32Array(start[nx * ny]);
  const fill = start.slice(0, nx * ny);
  for (let s = 0; s < count; s++) {
    const [i0, i1, j0, j1] = ranges.subarray(s * 4, s * 4 + 4);
    for (let j = j0; j <= j1; j++) for (let i = i0; i <= i1; i++) items[fill[j * nx + i]++] = s;
  }
  return {
    data,
    ends,
    count,
    x0,
    y0,
    x1: x0 + nx * cell,
    y1: y0 + ny * cell,
    cell,
    nx,
    ny,
    start,
    items,
    angles: new Float64Array(count * 6),
    tested: new Int32Array(count),
    rays: 0,
  };
}

/** The ray parameters and their order, exactly as the plain cast collects and sorts them. */
function rayAngles(grid: SegmentGrid, x: number, y: number): Float64Array {
  const { data, ends, count, angles } = grid;
  let n = 0;
  const add = (theta: number) => {
    angles[n++] = theta - CORNER_OFFSET;
    angles[n++] = theta;
    angles[n++] = theta + CORNER_OFFSET;
  };
  for (let s = 0; s < count; s++) {
    add(Math.atan2(data[s * 4 + 1] - y, data[s * 4] - x));
    add(Math.atan2(ends[s * 2 + 1] - y, ends[s * 2] - x));
  }
  return angles.sort();
}

export function castPolygon(grid: SegmentGrid, x: number, y: number): PolygonPoint[] {
  const angles = rayAngles(grid, x, y);
  const { data, x0, y0, x1, y1, cell, nx, ny, start, items } = grid;
  const { tested } = grid;
  // Ray numbers stay below 2^31: past a billion rays the marks start over.
  if (grid.rays > 1 << 30) {
    tested.fill(0);
    grid.rays = 0;
  }
  const points: PolygonPoint[] = [];
  let prevAngle = NaN;
  let prevHit: PolygonPoint | null = null;
  for (let a = 0; a < angles.length; a++) {
    const r = angles[a];
    if (r === prevAngle) {
      // The same ray again (two corners in line with the viewer) finds the same point.
      if (prevHit) points.push([r, prevHit[1], prevHit[2]]);
      continue;
    }
    prevAngle = r;
    prevHit = null;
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
        if (t > 0 && u >= 0 && u <= 1 && t < best) best = t;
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
      prevHit = [r, x + cos * best, y + sin * best];
      points.push(prevHit);
    }
  }
  return points;
}
