// The plain line-of-sight cast, every ray against every segment: the reference that the grid
// cast must match point for point, in the differential test and the benchmark.
import { CORNER_OFFSET, PARALLEL_EPSILON, type PolygonPoint, type Segment } from './rayCast';

export function plainCastPolygon(segments: readonly Segment[], x: number, y: number): PolygonPoint[] {
  const angles: number[] = [];
  for (const [x1, y1, x2, y2] of segments) {
    for (const [ex, ey] of [
      [x1, y1],
      [x2, y2],
    ]) {
      const theta = Math.atan2(ey - y, ex - x);
      angles.push(theta - CORNER_OFFSET, theta, theta + CORNER_OFFSET);
    }
  }
  const points: PolygonPoint[] = [];
  for (const r of angles) {
    const cos = Math.cos(r);
    const sin = Math.sin(r);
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
      if (t > 0 && u >= 0 && u <= 1 && t < best) best = t;
    }
    if (best < Infinity) points.push([r, x + cos * best, y + sin * best]);
  }
  return points.sort((a, b) => a[0] - b[0]);
}
