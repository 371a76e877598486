// The outline of a sight polygon without the points that add nothing: most rays stop on the same
// wall as their neighbours, and a point in line between its neighbours neither widens nor narrows
// what is seen, yet every point costs the fog and the lights a segment to trace.
import { WALL_SLACK } from './sightRules';
import type { PolygonPoint } from './rayCast';

/** True when point p lies on the segment from a to b, within the wall slack. */
function between(xs: Float64Array, ys: Float64Array, a: number, p: number, b: number): boolean {
  const dx = xs[b] - xs[a];
  const dy = ys[b] - ys[a];
  const px = xs[p] - xs[a];
  const py = ys[p] - ys[a];
  const len = Math.sqrt(dx * dx + dy * dy);
  if (len === 0) return px * px + py * py <= WALL_SLACK * WALL_SLACK;
  const dot = px * dx + py * dy;
  return Math.abs(px * dy - py * dx) <= WALL_SLACK * len && dot >= -WALL_SLACK * len && dot <= len * len + WALL_SLACK * len;
}

/**
 * The first n points (angle, x, y), sorted by angle, as a closed polygon that keeps only the points
 * where its outline turns.
 */
export function outlinePoints(angles: Float64Array, xs: Float64Array, ys: Float64Array, n: number): PolygonPoint[] {
  const kept: number[] = [];
  for (let i = 0; i < n; i++) {
    if (kept.length && i + 1 < n && between(xs, ys, kept[kept.length - 1], i, i + 1)) continue;
    kept.push(i);
  }
  // The outline closes on itself: its last and first points have neighbours across the seam.
  let start = 0;
  for (let changed = true; changed && kept.length - start > 2; ) {
    changed = false;
    const last = kept.length - 1;
    if (between(xs, ys, kept[last - 1], kept[last], kept[start])) {
      kept.pop();
      changed = true;
    } else if (between(xs, ys, kept[last], kept[start], kept[start + 1])) {
      start++;
      changed = true;
    }
  }
  const points: PolygonPoint[] = [];
  for (let k = start; k < kept.length; k++) points.push([angles[kept[k]], xs[kept[k]], ys[kept[k]]]);
  return points;
}
