// How far a sight polygon strays from the brute-force truth, the nearest wall in each direction
// with every wall tested: directions spread all round and close beside every corner and crossing
// the viewer sees. A polygon may only differ from the truth in slivers beside such a corner; the
// angular error is how far from the nearest seen corner a direction still differs.

/** Where two segments cross strictly inside both: the corners that are not wall ends. */
function crossings(segments) {
  const found = [];
  for (let s = 0; s < segments.length; s++) {
    const [ax, ay, bx, by] = segments[s];
    for (let t = s + 1; t < segments.length; t++) {
      const [cx, cy, dx, dy] = segments[t];
      const denom = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
      if (denom === 0) continue;
      const u = ((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / denom;
      const v = ((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / denom;
      if (u > 0 && u < 1 && v > 0 && v < 1) found.push([ax + u * (bx - ax), ay + u * (by - ay)]);
    }
  }
  return found;
}

/** Every wall end and crossing of the scene. */
export function corners(segments) {
  return [...segments.flatMap(([x1, y1, x2, y2]) => [[x1, y1], [x2, y2]]), ...crossings(segments)];
}

/** The distance from (x, y) along direction a to the nearest of the segments. */
function nearest(segments, x, y, a) {
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  let best = Infinity;
  for (const [x1, y1, x2, y2] of segments) {
    const dx = x2 - x1;
    const dy = y2 - y1;
    const k = cos * dy - sin * dx;
    if (k === 0) continue;
    const t = ((x1 - x) * dy - (y1 - y) * dx) / k;
    const u = ((x1 - x) * sin - (y1 - y) * cos) / k;
    if (t > 0 && u >= 0 && u <= 1 && t < best) best = t;
  }
  return best;
}

const wrap = (a) => Math.atan2(Math.sin(a), Math.cos(a));

/** The directions of the corners seen from (x, y): where the truth may turn. */
export function seenCorners(segments, sceneCorners, x, y) {
  const seen = [];
  for (const [cx, cy] of sceneCorners) {
    const reach = Math.hypot(cx - x, cy - y);
    const a = Math.atan2(cy - y, cx - x);
    if (reach > 0 && nearest(segments, x, y, a) >= reach * (1 - 1e-9) - 1e-6) seen.push(a);
  }
  return seen;
}

/**
 * The largest angular error of the polygon (its vertices as [x, y]) seen from (x, y), given the
 * directions of the corners seen from there, and how many of the directions tried it gets wrong.
 */
export function angularError(segments, seen, vertices, x, y, cornerOffset) {
  const edges = vertices.map(([px, py], i) => {
    const [qx, qy] = vertices[(i + 1) % vertices.length];
    return [px, py, qx, qy];
  });
  const directions = Array.from({ length: 1440 }, (_, n) => -Math.PI + ((n + 0.5) * 2 * Math.PI) / 1440);
  for (const a of seen) for (const f of [0.3, 0.7, 1.5, 3]) directions.push(a - f * cornerOffset, a + f * cornerOffset);
  let worst = 0;
  let wrong = 0;
  for (const a of directions) {
    const truth = nearest(segments, x, y, a);
    const outline = nearest(edges, x, y, a);
    if (outline === truth || Math.abs(outline - truth) <= 1e-6 * Math.max(1, truth)) continue;
    wrong++;
    worst = Math.max(worst, Math.min(...seen.map((s) => Math.abs(wrap(a - s)))));
  }
  return { worst, wrong, tried: directions.length };
}
