// A ray walked through the segment grid cell by cell: it tests only the segments filed in the
// cells along its path, and stops at the first cell past which no segment can be nearer.
import type { SegmentGrid } from './segmentGrid';
import { PARALLEL_EPSILON } from './sightRules';

/** The segment that stopped the last ray of `nearestHit`, −1 when none did. */
export let hitSegment = -1;

/**
 * The distance along direction (cos, sin) from (x, y) to the nearest segment, Infinity when it
 * meets none; past `enough`, a farther answer than the nearest may come back.
 */
export function nearestHit(grid: SegmentGrid, x: number, y: number, cos: number, sin: number, enough: number): number {
  const { data, slack, x0, y0, x1, y1, cell, nx, ny, start, items, tested } = grid;
  hitSegment = -1;
  // Enter the grid's box; a ray that misses it meets no segment.
  let tEnter = 0;
  if (x < x0 || x > x1 || y < y0 || y > y1) {
    let lo = 0;
    let hi = Infinity;
    if (cos === 0) {
      if (x < x0 || x > x1) return Infinity;
    } else {
      const ta = (x0 - x) / cos;
      const tb = (x1 - x) / cos;
      lo = Math.max(lo, Math.min(ta, tb));
      hi = Math.min(hi, Math.max(ta, tb));
    }
    if (sin === 0) {
      if (y < y0 || y > y1) return Infinity;
    } else {
      const ta = (y0 - y) / sin;
      const tb = (y1 - y) / sin;
      lo = Math.max(lo, Math.min(ta, tb));
      hi = Math.min(hi, Math.max(ta, tb));
    }
    if (!(lo <= hi)) return Infinity;
    tEnter = lo;
  }
  // Ray numbers stay below 2^31: past a billion rays the marks start over.
  if (grid.rays > 1 << 30) {
    tested.fill(0);
    grid.rays = 0;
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
      if (t > 0 && u >= -slack[s] && u <= 1 + slack[s] && t < best) {
        best = t;
        hitSegment = s;
      }
    }
    // Segments not yet tested lie, with the margin, wholly beyond this cell: none can be nearer.
    const exit = Math.min(tMaxX, tMaxY);
    if (best <= exit || exit >= enough) break;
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
  return best;
}
