// What stands on a placed map: the walls, doors, lights, marks and tokens that follow it when it
// moves, turns or is mirrored, and the one way their points are transformed.
import type { ReadonlyToken } from '../core/helpers';
import { CELL_SIZE, state, type TableState } from '../core/state';
import type { Mark } from '../model/board';
import type { DeepReadonly } from '../model/readonly';
import type { Token } from '../model/token';
import type { Door, LightSource, Wall } from '../model/vision';
import { mapBounds, mapContainsPoint, type Rect } from '../vision/mapGeometry';
import type { MapTile } from './types';

export interface MapItems {
  walls: Wall[];
  doors: Door[];
  sources: LightSource[];
  marks: Mark[];
  tokens: Token[];
}

/** What stands on a map as the open table shows it. */
export type ReadonlyMapItems = DeepReadonly<MapItems>;

export interface Point {
  x: number;
  y: number;
}

/** Slack of the rectangle test, so that a wall drawn on a map's very edge still belongs to it. */
const EDGE_TOLERANCE = 1;

/** Where a mark sits: a stroke's first point, else its origin; null for a mark with neither. */
export function markAnchor(mark: DeepReadonly<Mark>): Point | null {
  if (Array.isArray(mark.pts) && mark.pts.length >= 2) return { x: mark.pts[0], y: mark.pts[1] };
  if (typeof mark.x === 'number' && typeof mark.y === 'number') return { x: mark.x, y: mark.y };
  return null;
}

export function tokenCentre(token: ReadonlyToken): Point {
  return { x: token.x * CELL_SIZE + token.size * (CELL_SIZE / 2), y: token.y * CELL_SIZE + token.size * (CELL_SIZE / 2) };
}

function collect(inside: (x: number, y: number) => boolean): ReadonlyMapItems {
  const segment = (s: DeepReadonly<Wall | Door>) => inside(s.x1, s.y1) && inside(s.x2, s.y2);
  return {
    walls: (state.walls ?? []).filter(segment),
    doors: (state.doors ?? []).filter(segment),
    sources: (state.sources ?? []).filter((l) => inside(l.x, l.y)),
    marks: (state.marks ?? []).filter((m) => {
      const a = markAnchor(m);
      return !!a && inside(a.x, a.y);
    }),
    tokens: state.tokens.filter((t) => {
      const c = tokenCentre(t);
      return inside(c.x, c.y);
    }),
  };
}

/** The items inside a world rectangle grown by 1 px on every side. */
export function itemsInRect(rect: Rect): ReadonlyMapItems {
  const t = EDGE_TOLERANCE;
  return collect((x, y) => x >= rect.x - t && x <= rect.x + rect.w + t && y >= rect.y - t && y <= rect.y + rect.h + t);
}

/** The items inside the map's rotated rectangle: its bounds first, then the exact shape. */
export function itemsOnMap(map: DeepReadonly<MapTile>): ReadonlyMapItems {
  const near = itemsInRect(mapBounds(map));
  const on = (x: number, y: number) => mapContainsPoint(map, x, y, EDGE_TOLERANCE);
  const segment = (s: DeepReadonly<Wall | Door>) => on(s.x1, s.y1) && on(s.x2, s.y2);
  return {
    walls: near.walls.filter(segment),
    doors: near.doors.filter(segment),
    sources: near.sources.filter((l) => on(l.x, l.y)),
    marks: near.marks.filter((m) => {
      const a = markAnchor(m)!;
      return on(a.x, a.y);
    }),
    tokens: near.tokens.filter((t) => {
      const c = tokenCentre(t);
      return on(c.x, c.y);
    }),
  };
}

/** The same items in a table being changed: they come writable. */
export function itemsToChange(table: TableState, items: ReadonlyMapItems): MapItems {
  const chosen = <T>(list: T[] | null | undefined, picked: readonly unknown[]): T[] => (list ?? []).filter((item) => picked.includes(item));
  return {
    walls: chosen(table.walls, items.walls),
    doors: chosen(table.doors, items.doors),
    sources: chosen(table.sources, items.sources),
    marks: chosen(table.marks, items.marks),
    tokens: chosen(table.tokens, items.tokens),
  };
}

/**
 * Moves every point of the walls, doors, lights and marks through f; stroke points stay whole
 * pixels as strokes store them. Tokens are the callers' to move: they live in cells.
 */
export function transformItems(items: Omit<MapItems, 'tokens'>, f: (p: Point) => Point): void {
  const segment = (s: Wall | Door) => {
    const a = f({ x: s.x1, y: s.y1 });
    const b = f({ x: s.x2, y: s.y2 });
    s.x1 = a.x;
    s.y1 = a.y;
    s.x2 = b.x;
    s.y2 = b.y;
  };
  items.walls.forEach(segment);
  items.doors.forEach(segment);
  for (const light of items.sources) {
    const q = f(light);
    light.x = q.x;
    light.y = q.y;
  }
  for (const mark of items.marks) {
    if (mark.kind === 'draw' && Array.isArray(mark.pts)) {
      for (let i = 0; i + 1 < mark.pts.length; i += 2) {
        const q = f({ x: mark.pts[i], y: mark.pts[i + 1] });
        mark.pts[i] = Math.round(q.x);
        mark.pts[i + 1] = Math.round(q.y);
      }
      continue;
    }
    if (typeof mark.x === 'number' && typeof mark.y === 'number') {
      const q = f({ x: mark.x, y: mark.y });
      mark.x = q.x;
      mark.y = q.y;
    }
    if (typeof mark.ex === 'number' && typeof mark.ey === 'number') {
      const q = f({ x: mark.ex, y: mark.ey });
      mark.ex = q.x;
      mark.ey = q.y;
    }
  }
}
