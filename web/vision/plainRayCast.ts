// The plain line-of-sight cast, every ray against every segment and every pair of segments tested
// for a crossing: the reference that the grid cast must match point for point, in the differential
// test and the benchmark.
import type { PolygonPoint } from './rayCast';
import type { Segment } from './segmentGrid';
import { outlinePoints } from './sightOutline';
import { BLIND_SPOKES, CORNER_OFFSET, PARALLEL_EPSILON, clearReach, crossingPoint, segmentSlack, viewerSpokes } from './sightRules';

export function plainCastPolygon(segments: readonly Segment[], x: number, y: number): PolygonPoint[] {
  const spokes = segments.reduce((sum, [x1, y1, x2, y2]) => sum + viewerSpokes(x1, y1, x2 - x1, y2 - y1, x2, y2, x, y), 0);
  if (spokes >= BLIND_SPOKES) return [];
  const targets: [number, number][] = [];
  for (const [x1, y1, x2, y2] of segments) targets.push([x1, y1], [x2, y2]);
  segments.forEach(([ax, ay, ax2, ay2], s) => {
    for (let t = s + 1; t < segments.length; t++) {
      const [bx, by, bx2, by2] = segments[t];
      const point = crossingPoint(ax, ay, ax2 - ax, ay2 - ay, segmentSlack(ax2 - ax, ay2 - ay), bx, by, bx2 - bx, by2 - by, segmentSlack(bx2 - bx, by2 - by));
      if (point) targets.push(point);
    }
  });
  const nearest = (cos: number, sin: number): number => {
    let best = Infinity;
    for (const [x1, y1, x2, y2] of segments) {
      const dx = x2 - x1;
      const dy = y2 - y1;
      const k = cos * dy - sin * dx;
      if (Math.abs(k) < PARALLEL_EPSILON) continue;
      const qx = x1 - x;
      const qy = y1 - y;
      const t = (qx * dy - qy * dx) / k;
      const u = (qx * sin - qy * cos) / k;
      const slack = segmentSlack(dx, dy);
      if (t > 0 && u >= -slack && u <= 1 + slack && t < best) best = t;
    }
    return best;
  };
  const angles: number[] = [];
  for (const [ex, ey] of targets) {
    const dx = ex - x;
    const dy = ey - y;
    const reach = Math.sqrt(dx * dx + dy * dy);
    if (reach > 0 && nearest(dx / reach, dy / reach) < clearReach(reach)) continue;
    const theta = Math.atan2(dy, dx);
    angles.push(theta - CORNER_OFFSET, theta, theta + CORNER_OFFSET);
  }
  const rays = [...new Set(angles)].sort((a, b) => a - b);
  const points: PolygonPoint[] = [];
  for (const r of rays) {
    const best = nearest(Math.cos(r), Math.sin(r));
    if (best < Infinity) points.push([r, x + Math.cos(r) * best, y + Math.sin(r) * best]);
  }
  const column = (k: number) => Float64Array.from(points, (p) => p[k]);
  return outlinePoints(column(0), column(1), column(2), points.length);
}
