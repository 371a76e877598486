// Where placed maps lie: their rotated rectangles, bounds, and the world rectangle that vision
// and fog cover.
import { CELL_SIZE, state } from '../core/state';
import type { MapTile } from '../maps/types';
import type { DeepReadonly } from '../model/readonly';

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface WorldRect {
  X: number;
  Y: number;
  W: number;
  H: number;
}

export interface MapGeometry {
  a: number;
  W: number;
  H: number;
  bw: number;
  bh: number;
  cx: number;
  cy: number;
}

/** Cells of margin around the maps that vision and fog still cover. */
const WORLD_MARGIN = 4 * CELL_SIZE;
const EMPTY_WORLD: WorldRect = { X: -12 * CELL_SIZE, Y: -8 * CELL_SIZE, W: 24 * CELL_SIZE, H: 16 * CELL_SIZE };

export function mapAngle(map: MapTile): number {
  return typeof map.ang === 'number' ? map.ang : (map.rot ?? 0) * 90;
}

export function mapGeometry(map: MapTile): MapGeometry {
  const a = (mapAngle(map) * Math.PI) / 180;
  const W = map.w * map.scale;
  const H = map.h * map.scale;
  const cos = Math.abs(Math.cos(a));
  const sin = Math.abs(Math.sin(a));
  const bw = W * cos + H * sin;
  const bh = W * sin + H * cos;
  return { a, W, H, bw, bh, cx: map.x + bw / 2, cy: map.y + bh / 2 };
}

export function mapBounds(map: MapTile): Rect {
  const g = mapGeometry(map);
  return { x: map.x, y: map.y, w: g.bw, h: g.bh };
}

/** Corners in the order (−,−), (+,−), (+,+), (−,+) of the half extents. */
export function mapCorners(map: MapTile): { x: number; y: number }[] {
  const g = mapGeometry(map);
  const cos = Math.cos(g.a);
  const sin = Math.sin(g.a);
  return [
    [-1, -1],
    [1, -1],
    [1, 1],
    [-1, 1],
  ].map(([i, j]) => ({
    x: g.cx + ((i * g.W) / 2) * cos - ((j * g.H) / 2) * sin,
    y: g.cy + ((i * g.W) / 2) * sin + ((j * g.H) / 2) * cos,
  }));
}

/** Adds the rotated rectangle as a closed sub-path of the current path. */
export function traceMapOutline(ctx: CanvasRenderingContext2D, map: MapTile): void {
  const corners = mapCorners(map);
  ctx.moveTo(corners[0].x, corners[0].y);
  for (let i = 1; i < corners.length; i++) ctx.lineTo(corners[i].x, corners[i].y);
  ctx.closePath();
}

export function mapContainsPoint(map: MapTile, x: number, y: number, tolerance = 1): boolean {
  const g = mapGeometry(map);
  const dx = x - g.cx;
  const dy = y - g.cy;
  const cos = Math.cos(-g.a);
  const sin = Math.sin(-g.a);
  const lx = dx * cos - dy * sin;
  const ly = dx * sin + dy * cos;
  return Math.abs(lx) <= g.W / 2 + tolerance && Math.abs(ly) <= g.H / 2 + tolerance;
}

export function placedMaps(): readonly DeepReadonly<MapTile>[] {
  return state.maps ?? [];
}

export function allMapsBounds(): Rect | null {
  const maps = placedMaps();
  if (!maps.length) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const map of maps) {
    const b = mapBounds(map);
    x0 = Math.min(x0, b.x);
    y0 = Math.min(y0, b.y);
    x1 = Math.max(x1, b.x + b.w);
    y1 = Math.max(y1, b.y + b.h);
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The maps grown by four cells, rounded outwards to whole cells; a fixed area without maps. */
export function worldBounds(): WorldRect {
  const b = allMapsBounds();
  if (!b || ![b.x, b.y, b.w, b.h].every(Number.isFinite)) return { ...EMPTY_WORLD };
  const X = Math.floor((b.x - WORLD_MARGIN) / CELL_SIZE) * CELL_SIZE;
  const Y = Math.floor((b.y - WORLD_MARGIN) / CELL_SIZE) * CELL_SIZE;
  const right = Math.ceil((b.x + b.w + WORLD_MARGIN) / CELL_SIZE) * CELL_SIZE;
  const bottom = Math.ceil((b.y + b.h + WORLD_MARGIN) / CELL_SIZE) * CELL_SIZE;
  return { X, Y, W: right - X, H: bottom - Y };
}
