// The rules of sight that the grid cast and the plain cast share, so that both draw the same
// polygon: where rays are aimed, when a segment stops a ray, and where a viewer sees nothing.

/** Angular offset of the two rays that pass beside each corner. */
export const CORNER_OFFSET = 0.0001;
/** Below this the ray and the segment count as parallel. */
export const PARALLEL_EPSILON = 1e-9;
/**
 * World pixels by which a ray may miss a segment's end and still be stopped by it. A ray aimed at
 * a corner misses it by rounding (some 1e-12 px); without this slack it slips between two walls
 * that share the corner. Far below what a screen shows, far above what rounding moves; it is also
 * how near a wall a viewer stands on it, and how near a line a point of the outline lies on it.
 */
export const WALL_SLACK = 1e-6;
/**
 * A viewer on a wall, or where walls meet, stands on the border between what each side sees:
 * seeing either side would see through the wall from the other, so it sees nothing. The free end
 * of a lone wall borders nothing and sees all round.
 */
export const BLIND_SPOKES = 2;
/**
 * Rays are aimed only at the corners the viewer sees: the outline turns nowhere else, and a cast
 * then reads only the corners near its viewer. A corner counts as seen when no wall stops the
 * straight line to it short of this share of its distance (and the wall slack): the line to a
 * corner stops on it, give or take rounding, and a corner that a wall hides by less would only
 * add rays along that wall. The line is tested along the unit direction to the corner, which
 * costs no trigonometry: most corners near a viewer are hidden.
 */
export const SEEN_SHARE = 1e-6;

/** How far along the line to a corner at distance `reach` it must be clear for the corner to count as seen. */
export function clearReach(reach: number): number {
  return reach * (1 - SEEN_SHARE) - WALL_SLACK;
}

/** How far past its ends, as a share of its length, a segment still stops a ray. */
export function segmentSlack(dx: number, dy: number): number {
  return WALL_SLACK / Math.sqrt(dx * dx + dy * dy);
}

/**
 * Where segment a (from (ax, ay), direction (adx, ady)) crosses segment b, each strictly between
 * its ends (a crossing at an end is already a ray target); null when they do not cross.
 */
export function crossingPoint(
  ax: number,
  ay: number,
  adx: number,
  ady: number,
  aSlack: number,
  bx: number,
  by: number,
  bdx: number,
  bdy: number,
  bSlack: number,
): [number, number] | null {
  const denom = adx * bdy - ady * bdx;
  // Segments in line share no single crossing; their end points are targets already.
  if (!(denom * denom > PARALLEL_EPSILON * PARALLEL_EPSILON * (adx * adx + ady * ady) * (bdx * bdx + bdy * bdy))) return null;
  const wx = bx - ax;
  const wy = by - ay;
  const u = (wx * bdy - wy * bdx) / denom;
  const v = (wx * ady - wy * adx) / denom;
  if (!(u > aSlack && u < 1 - aSlack && v > bSlack && v < 1 - bSlack)) return null;
  return [ax + u * adx, ay + u * ady];
}

/**
 * How many ways a segment leaves the viewer's point: 2 when the viewer stands on it between its
 * ends, 1 at one of its ends, 0 when it passes elsewhere or has no length.
 */
export function viewerSpokes(ax: number, ay: number, dx: number, dy: number, bx: number, by: number, x: number, y: number): number {
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return 0;
  const along = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / len2));
  const near = (px: number, py: number) => (x - px) * (x - px) + (y - py) * (y - py) <= WALL_SLACK * WALL_SLACK;
  if (!near(ax + along * dx, ay + along * dy)) return 0;
  return near(ax, ay) || near(bx, by) ? 1 : 2;
}
