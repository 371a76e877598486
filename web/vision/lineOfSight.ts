// What a point sees: the scene's walls, closed doors and the world's edge, cast against from the
// point and cached per geometry version and rounded position.
import { state } from '../core/state';
import { worldBounds } from '../common/mapGeometry';
import { castPolygon, type PolygonPoint } from './rayCast';
import { buildSegmentGrid, type Segment, type SegmentGrid } from './segmentGrid';
import { visionSignals } from './signals';

const VISIBILITY_CACHE_LIMIT = 400;

let occluders: { version: number; segments: Segment[]; grid: SegmentGrid } | null = null;
const visibilityCache = new Map<string, PolygonPoint[]>();

function finiteSegment(item: unknown): Segment | null {
  if (!item || typeof item !== 'object') return null;
  const { x1, y1, x2, y2 } = item as Record<string, unknown>;
  const seg = [x1, y1, x2, y2];
  // A damaged record from a file or a peer must not poison every ray.
  return seg.every((v) => typeof v === 'number' && Number.isFinite(v)) ? (seg as Segment) : null;
}

function currentOccluders(): { segments: Segment[]; grid: SegmentGrid } {
  const version = visionSignals.geometryVersion;
  if (occluders && occluders.version === version) return occluders;
  const segments: Segment[] = [];
  for (const wall of state.walls ?? []) {
    const seg = finiteSegment(wall);
    if (seg) segments.push(seg);
  }
  for (const door of state.doors ?? []) {
    const seg = door && !door.open ? finiteSegment(door) : null;
    if (seg) segments.push(seg);
  }
  const { X, Y, W, H } = worldBounds(state);
  segments.push(
    [X - 1, Y - 1, X + W + 1, Y - 1],
    [X + W + 1, Y - 1, X + W + 1, Y + H + 1],
    [X + W + 1, Y + H + 1, X - 1, Y + H + 1],
    [X - 1, Y + H + 1, X - 1, Y - 1],
  );
  occluders = { version, segments, grid: buildSegmentGrid(segments) };
  return occluders;
}

/** Walls, closed doors, then the world's edge grown by 1 px (top, right, bottom, left). */
export function getOccluders(): Segment[] {
  return currentOccluders().segments;
}

/** The polygon seen from (x, y), sorted by angle; shared through the cache, never to be changed. */
export function visibilityPolygon(x: number, y: number): PolygonPoint[] {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return [];
  const key = `${visionSignals.geometryVersion}|${Math.round(x)}|${Math.round(y)}`;
  const cached = visibilityCache.get(key);
  if (cached) return cached;
  const polygon = castPolygon(currentOccluders().grid, x, y);
  if (visibilityCache.size > VISIBILITY_CACHE_LIMIT) visibilityCache.clear();
  visibilityCache.set(key, polygon);
  return polygon;
}

export function traceVisibilityPolygon(ctx: CanvasRenderingContext2D, polygon: readonly PolygonPoint[]): void {
  ctx.beginPath();
  polygon.forEach(([, px, py], i) => (i ? ctx.lineTo(px, py) : ctx.moveTo(px, py)));
  ctx.closePath();
}
