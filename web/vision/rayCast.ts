// Line of sight over prepared geometry: one ray just before, at and just after every corner (wall
// end or crossing) the viewer sees, each stopped by the nearest segment it meets. The corners are
// read ring of cells by ring of cells outward from the viewer, and the reading stops once the rays
// found so far close a fence around the viewer nearer than any corner left unread: a corner
// beyond it is hidden. Each ray tests only the segments of the cells along its path, with the
// plain arithmetic, so the points are exactly those of the plain cast.
import { hitSegment, nearestHit } from './gridRay';
import { cellAt, readCrossings, type SegmentGrid } from './segmentGrid';
import { outlinePoints } from './sightOutline';
import { BLIND_SPOKES, CORNER_OFFSET, SEEN_SHARE, WALL_SLACK, clearReach, viewerSpokes } from './sightRules';

/** [angle, x, y]; the points of a polygon are sorted by angle. */
export type PolygonPoint = [number, number, number];

/**
 * A fence piece only counts where its wall meets the ray at more than this sine: nearer the
 * parallel, rounding could move the meeting point by more than the margins below allow.
 */
const FENCE_MIN_SINE = 1e-6;

/** The rays of one cast: its scratch, kept between casts so that a cast allocates only its polygon. */
interface Rays {
  angle: Float64Array;
  x: Float64Array;
  y: Float64Array;
  /** The segment that stopped the ray. */
  segment: Int32Array;
  /** The rays by angle once sorted, and the sort's second buffer. */
  order: Int32Array;
  spare: Int32Array;
  /** The points handed to the outline: the rays by angle, each angle once. */
  outAngle: Float64Array;
  outX: Float64Array;
  outY: Float64Array;
  count: number;
  /** The farthest any ray went, Infinity once one met nothing. */
  farthest: number;
  /** Whether `order` lists the rays by angle. */
  sorted: boolean;
}

const castRays: Rays = emptyRays(64);

function emptyRays(size: number): Rays {
  return {
    angle: new Float64Array(size),
    x: new Float64Array(size),
    y: new Float64Array(size),
    segment: new Int32Array(size),
    order: new Int32Array(size),
    spare: new Int32Array(size),
    outAngle: new Float64Array(size),
    outX: new Float64Array(size),
    outY: new Float64Array(size),
    count: 0,
    farthest: 0,
    sorted: false,
  };
}

function growRays(rays: Rays): void {
  const bigger = emptyRays(rays.angle.length * 2);
  for (const key of ['angle', 'x', 'y', 'segment'] as const) bigger[key].set(rays[key]);
  Object.assign(rays, bigger, { count: rays.count, farthest: rays.farthest });
}

/** True when the viewer stands on a wall or where walls meet: the segments near it all share its cell. */
function viewerBlind(grid: SegmentGrid, x: number, y: number): boolean {
  const { data, ends, x0, y0, x1, y1, start, items } = grid;
  if (!(x >= x0 && x <= x1 && y >= y0 && y <= y1)) return false;
  const c = cellAt(grid, x, y);
  let spokes = 0;
  for (let p = start[c], end = start[c + 1]; p < end; p++) {
    const s = items[p];
    spokes += viewerSpokes(data[s * 4], data[s * 4 + 1], data[s * 4 + 2], data[s * 4 + 3], ends[s * 2], ends[s * 2 + 1], x, y);
    if (spokes >= BLIND_SPOKES) return true;
  }
  return false;
}

/** Casts the ray of angle r and keeps where it stops, if it meets a segment. */
function castRay(grid: SegmentGrid, rays: Rays, x: number, y: number, r: number): void {
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const t = nearestHit(grid, x, y, cos, sin, Infinity);
  rays.farthest = Math.max(rays.farthest, t);
  if (t === Infinity) return;
  if (rays.count === rays.angle.length) growRays(rays);
  const n = rays.count++;
  rays.angle[n] = r;
  rays.x[n] = x + cos * t;
  rays.y[n] = y + sin * t;
  rays.segment[n] = hitSegment;
  rays.sorted = false;
}

/** Aims at the point (px, py): a corner the viewer sees gets its three rays, a hidden one none. */
function aimAt(grid: SegmentGrid, rays: Rays, x: number, y: number, px: number, py: number): void {
  const dx = px - x;
  const dy = py - y;
  const reach = Math.sqrt(dx * dx + dy * dy);
  if (reach > 0) {
    const clear = clearReach(reach);
    if (nearestHit(grid, x, y, dx / reach, dy / reach, clear) < clear) return;
  }
  const theta = Math.atan2(dy, dx);
  castRay(grid, rays, x, y, theta - CORNER_OFFSET);
  castRay(grid, rays, x, y, theta);
  castRay(grid, rays, x, y, theta + CORNER_OFFSET);
}

/** Aims at the wall ends and crossings of cell c: a segment is filed in the cells of both its ends. */
function aimAtCell(grid: SegmentGrid, rays: Rays, x: number, y: number, c: number): void {
  const { data, ends, start, items } = grid;
  for (let p = start[c], end = start[c + 1]; p < end; p++) {
    const s = items[p];
    if (cellAt(grid, data[s * 4], data[s * 4 + 1]) === c) aimAt(grid, rays, x, y, data[s * 4], data[s * 4 + 1]);
    if (cellAt(grid, ends[s * 2], ends[s * 2 + 1]) === c) aimAt(grid, rays, x, y, ends[s * 2], ends[s * 2 + 1]);
  }
  readCrossings(grid, c);
  for (let k = grid.crossingStart[c] - 1, end = grid.crossingEnd[c]; k < end; k++) aimAt(grid, rays, x, y, grid.crossings[k * 2], grid.crossings[k * 2 + 1]);
}

/** Where segment s meets the ray of angle r from (x, y), as the rays test it; Infinity when it does not, or too near the parallel. */
function fenceCrossing(grid: SegmentGrid, s: number, x: number, y: number, r: number): number {
  const { data, slack } = grid;
  const o = s * 4;
  const dx = data[o + 2];
  const dy = data[o + 3];
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const k = cos * dy - sin * dx;
  if (!(Math.abs(k) >= FENCE_MIN_SINE * Math.sqrt(dx * dx + dy * dy))) return Infinity;
  const qx = data[o] - x;
  const qy = data[o + 1] - y;
  const t = (qx * dy - qy * dx) / k;
  const u = (qx * sin - qy * cos) / k;
  return t > 0 && u >= -slack[s] && u <= 1 + slack[s] ? t : Infinity;
}

/**
 * How far what is seen between rays p and q (less than half a turn apart) can reach: a segment
 * that meets both rays spans every direction between them, so nothing beyond it is seen there.
 */
function wedgeReach(grid: SegmentGrid, rays: Rays, x: number, y: number, p: number, q: number): number {
  const across = (s: number) => Math.max(fenceCrossing(grid, s, x, y, rays.angle[p]), fenceCrossing(grid, s, x, y, rays.angle[q]));
  return Math.min(across(rays.segment[p]), across(rays.segment[q]));
}

/**
 * Lists the rays by angle in `order`: a merge sort, as a typed array sorted through a comparison
 * function costs more than the rest of a small cast.
 */
function sortRays(rays: Rays): void {
  if (rays.sorted) return;
  const { angle, count } = rays;
  let from = rays.order;
  let to = rays.spare;
  for (let n = 0; n < count; n++) from[n] = n;
  for (let width = 1; width < count; width *= 2) {
    for (let lo = 0; lo < count; lo += 2 * width) {
      const mid = Math.min(lo + width, count);
      const hi = Math.min(lo + 2 * width, count);
      let a = lo;
      let b = mid;
      for (let k = lo; k < hi; k++) to[k] = b >= hi || (a < mid && angle[from[a]] <= angle[from[b]]) ? from[a++] : from[b++];
    }
    [from, to] = [to, from];
  }
  rays.order = from;
  rays.spare = to;
  rays.sorted = true;
}

/** Whether the rays so far fence the viewer in, all round, nearer than `limit`. */
function fencedWithin(grid: SegmentGrid, rays: Rays, x: number, y: number, limit: number): boolean {
  sortRays(rays);
  const { angle, order, count } = rays;
  if (!count) return false;
  let previous = order[0];
  for (let n = 1; n <= count; n++) {
    const next = order[n % count];
    // The last wedge closes the turn; it has no width left when the rays already span it.
    const width = n < count ? angle[next] - angle[previous] : angle[next] + 2 * Math.PI - angle[previous];
    if (n === count && width <= 0) break;
    if (width === 0) continue;
    if (width >= Math.PI || !(wedgeReach(grid, rays, x, y, previous, next) < limit)) return false;
    previous = next;
  }
  return true;
}

/**
 * How near the viewer a corner not yet read may lie: the distance to the nearest cell outside
 * columns i0 … i1 and rows j0 … j1; Infinity once they are the whole grid.
 */
function unreadDistance(grid: SegmentGrid, x: number, y: number, i0: number, i1: number, j0: number, j1: number): number {
  const { x0, y0, cell, nx, ny } = grid;
  let d = Infinity;
  if (i0 > 0) d = Math.min(d, x - (x0 + i0 * cell));
  if (i1 < nx - 1) d = Math.min(d, x0 + (i1 + 1) * cell - x);
  if (j0 > 0) d = Math.min(d, y - (y0 + j0 * cell));
  if (j1 < ny - 1) d = Math.min(d, y0 + (j1 + 1) * cell - y);
  return d;
}

export function castPolygon(grid: SegmentGrid, x: number, y: number): PolygonPoint[] {
  if (viewerBlind(grid, x, y)) return [];
  const { nx, ny } = grid;
  const rays = castRays;
  rays.count = 0;
  rays.farthest = 0;
  rays.sorted = false;
  const here = cellAt(grid, x, y);
  const ci = here % nx;
  const cj = (here - ci) / nx;
  for (let ring = 0; ; ring++) {
    const i0 = Math.max(0, ci - ring);
    const i1 = Math.min(nx - 1, ci + ring);
    const j0 = Math.max(0, cj - ring);
    const j1 = Math.min(ny - 1, cj + ring);
    for (let j = j0; j <= j1; j++) {
      const edgeRow = j === cj - ring || j === cj + ring;
      for (let i = i0; i <= i1; i++) {
        if (edgeRow || i === ci - ring || i === ci + ring) aimAtCell(grid, rays, x, y, j * nx + i);
        else if (i < ci + ring) i = ci + ring - 1;
      }
    }
    const unread = unreadDistance(grid, x, y, i0, i1, j0, j1);
    if (unread === Infinity) break;
    // A corner left unread must be hidden by the plain rule too: the fence stays short of it by
    // far more than its rounding.
    const limit = unread * (1 - 2 * SEEN_SHARE) - 2 * WALL_SLACK;
    if (rays.farthest < limit && fencedWithin(grid, rays, x, y, limit)) break;
  }
  sortRays(rays);
  const { angle, order, count, outAngle, outX, outY } = rays;
  let n = 0;
  for (let k = 0; k < count; k++) {
    const p = order[k];
    // The same ray again (shared corners, corners in line with the viewer) finds the same point.
    if (n && outAngle[n - 1] === angle[p]) continue;
    outAngle[n] = angle[p];
    outX[n] = rays.x[p];
    outY[n] = rays.y[p];
    n++;
  }
  return outlinePoints(outAngle, outX, outY, n);
}
