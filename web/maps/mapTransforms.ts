// Moving, scaling, turning and mirroring a placed map with everything that stands on it.
import { CELL_SIZE, state, ui } from '../core/state';
import { changeTable } from '../core/table-changes';
import type { DeepReadonly } from '../model/readonly';
import { mapAngle, mapGeometry } from '../vision/mapGeometry';
import { itemsOnMap, itemsToChange, tokenCentre, transformItems, type MapItems, type Point, type ReadonlyMapItems } from './mapContents';
import type { MapTile } from './types';

export const MIN_MAP_SCALE = 0.1;
export const MAX_MAP_SCALE = 4;
/** Turns smaller than this are pointer noise, not a rotation. */
const MIN_TURN_DEGREES = 0.05;
/** A token this close to whole cells after a square turn was on whole cells before it. */
const WHOLE_CELL_SLACK = 0.05;
/** Keeps a quarter turn computed as 89.9999… from rounding the wrong way. */
const QUARTER_EPSILON = 0.000001;

export type TurnKind = 'cw' | 'ccw' | 'h' | 'v';

/** Degrees brought into −180…180 (180 stays 180), one decimal. */
export function normalizeAngle(a: number): number {
  let d = ((a % 360) + 360) % 360;
  if (d > 180) d -= 360;
  return Math.round(d * 10) / 10 || 0;
}

const hundredths = (n: number) => Math.round(n * 100) / 100;

/**
 * Changes a placed map and what stands on it (`items`, taken from the open table) in one change
 * of the table. A gesture in progress is `live`: its end saves it.
 */
function changeMap(map: DeepReadonly<MapTile>, items: ReadonlyMapItems, act: (tile: MapTile, items: MapItems) => void, live = false): void {
  changeTable(
    { maps: true, geometry: true, lights: true, marks: true, tokens: items.tokens.map((token) => token.id) },
    (table) => {
      const tile = table.maps?.find((candidate) => candidate === map);
      if (tile) act(tile, itemsToChange(table, items));
    },
    { save: !live },
  );
}

/**
 * Applies change (which sets the angle and mirror flags) keeping the map's centre, then moves its
 * contents through f about that centre. With snap, the grid on and a square angle, the corner
 * lands on a grid corner and the contents follow the same shift.
 */
function transformMapWithContents(map: MapTile, items: MapItems, change: () => void, f: (p: Point) => Point, snap: boolean): void {
  const { cx, cy } = mapGeometry(map);
  change();
  const g = mapGeometry(map);
  let x = cx - g.bw / 2;
  let y = cy - g.bh / 2;
  const square = snap && state.grid && mapAngle(map) % 90 === 0;
  let sx = 0;
  let sy = 0;
  if (square) {
    sx = Math.round(x / CELL_SIZE) * CELL_SIZE - x;
    sy = Math.round(y / CELL_SIZE) * CELL_SIZE - y;
    x += sx;
    y += sy;
  }
  map.x = x;
  map.y = y;
  const move = (p: Point): Point => {
    const q = f({ x: p.x - cx, y: p.y - cy });
    return { x: cx + q.x + sx, y: cy + q.y + sy };
  };
  transformItems(items, move);
  for (const t of items.tokens) {
    const c = move(tokenCentre(t));
    let tx = (c.x - (t.size * CELL_SIZE) / 2) / CELL_SIZE;
    let ty = (c.y - (t.size * CELL_SIZE) / 2) / CELL_SIZE;
    if (square && Math.abs(tx - Math.round(tx)) < WHOLE_CELL_SLACK && Math.abs(ty - Math.round(ty)) < WHOLE_CELL_SLACK) {
      tx = Math.round(tx);
      ty = Math.round(ty);
    }
    t.x = tx;
    t.y = ty;
  }
}

/** Turns the map to the angle with its contents. */
function turnTile(map: MapTile, items: MapItems, angle: number, snap: boolean): void {
  const target = normalizeAngle(angle);
  const r = ((target - mapAngle(map)) * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  transformMapWithContents(
    map,
    items,
    () => {
      map.ang = target;
      delete map.rot;
    },
    (p) => ({ x: p.x * cos - p.y * sin, y: p.x * sin + p.y * cos }),
    snap,
  );
}

/** Whether turning the map to the angle turns it at all. */
function turnsMap(map: DeepReadonly<MapTile>, angle: number): boolean {
  return Math.abs(normalizeAngle(angle) - mapAngle(map)) >= MIN_TURN_DEGREES;
}

/** Turns the map to the angle with its contents while a gesture goes on; false when it was already there. */
export function rotateMapTo(map: DeepReadonly<MapTile>, angle: number, snap: boolean): boolean {
  if (!turnsMap(map, angle)) return false;
  changeMap(map, itemsOnMap(map), (tile, items) => turnTile(tile, items, angle, snap), true);
  return true;
}

/** A quarter turn either way, or a mirror left-right ("h") or top-bottom ("v"). */
export function turnMap(map: DeepReadonly<MapTile>, kind: TurnKind): void {
  const a = mapAngle(map);
  changeMap(map, itemsOnMap(map), (tile, items) => {
    if (kind === 'cw' || kind === 'ccw') {
      const angle = kind === 'cw' ? Math.floor(a / 90 + QUARTER_EPSILON) * 90 + 90 : Math.ceil(a / 90 - QUARTER_EPSILON) * 90 - 90;
      if (turnsMap(tile, angle)) turnTile(tile, items, angle, true);
    } else {
      const flag = kind === 'h' ? 'fx' : 'fy';
      transformMapWithContents(
        tile,
        items,
        () => {
          tile.ang = normalizeAngle(-a);
          delete tile.rot;
          if (tile[flag]) delete tile[flag];
          else tile[flag] = true;
        },
        kind === 'h' ? (p) => ({ x: -p.x, y: p.y }) : (p) => ({ x: p.x, y: -p.y }),
        true,
      );
    }
    if (tile.ang === 0) delete tile.ang;
  });
}

/** Scales the map about its corner; its walls, doors, lights and marks follow, its tokens stay. */
export function setMapScale(map: DeepReadonly<MapTile>, scale: number): void {
  if (!Number.isFinite(scale)) return;
  const s = Math.min(MAX_MAP_SCALE, Math.max(MIN_MAP_SCALE, scale));
  const factor = s / map.scale;
  if (Math.abs(factor - 1) < 0.000001) return;
  const { x, y } = map;
  changeMap(map, { ...itemsOnMap(map), tokens: [] }, (tile, items) => {
    transformItems(items, (p) => ({ x: x + (p.x - x) * factor, y: y + (p.y - y) * factor }));
    tile.scale = s;
  });
}

/** A map drag in progress: the contents are taken once, at the press. */
export interface MapDrag {
  map: DeepReadonly<MapTile>;
  ox: number;
  oy: number;
  items: ReadonlyMapItems;
}

export function startMapDrag(map: DeepReadonly<MapTile>, p: Point): MapDrag {
  return { map, ox: p.x - map.x, oy: p.y - map.y, items: itemsOnMap(map) };
}

/** The map's corner follows the pointer (by whole cells with the grid), its contents with it; the release saves. */
export function dragMap(drag: MapDrag, p: Point): void {
  let x = p.x - drag.ox;
  let y = p.y - drag.oy;
  if (state.grid) {
    x = Math.round(x / CELL_SIZE) * CELL_SIZE;
    y = Math.round(y / CELL_SIZE) * CELL_SIZE;
  }
  const dx = x - drag.map.x;
  const dy = y - drag.map.y;
  if (!dx && !dy) return;
  changeMap(
    drag.map,
    drag.items,
    (tile, items) => {
      tile.x = x;
      tile.y = y;
      transformItems(items, (q) => ({ x: q.x + dx, y: q.y + dy }));
      for (const t of items.tokens) {
        t.x = hundredths(t.x + dx / CELL_SIZE);
        t.y = hundredths(t.y + dy / CELL_SIZE);
      }
    },
    true,
  );
}

/** Where the rotation knob stands (and its stem starts) for the map at zoom s. */
export function rotationKnobPosition(map: DeepReadonly<MapTile>, s: number = ui.view.s): { knob: Point; stem: Point } {
  const g = mapGeometry(map);
  const ux = Math.sin(g.a);
  const uy = -Math.cos(g.a);
  const reach = g.H / 2 + 30 / s;
  return { knob: { x: g.cx + ux * reach, y: g.cy + uy * reach }, stem: { x: g.cx + (ux * g.H) / 2, y: g.cy + (uy * g.H) / 2 } };
}

const KNOB_REACH = 14;

export function hitRotationKnob(map: DeepReadonly<MapTile>, p: Point): boolean {
  if (!ui.editMode || ui.editorTool !== 'map') return false;
  const { knob } = rotationKnobPosition(map);
  return Math.hypot(p.x - knob.x, p.y - knob.y) < KNOB_REACH / ui.view.s;
}

/** The pointer's direction from the map's centre (0 up, clockwise), by 15° unless free. */
export function rotateMapToPointer(map: DeepReadonly<MapTile>, p: Point, free: boolean): void {
  const { cx, cy } = mapGeometry(map);
  let angle = (Math.atan2(p.x - cx, -(p.y - cy)) * 180) / Math.PI;
  if (!free) angle = Math.round(angle / 15) * 15;
  rotateMapTo(map, angle, !free);
}
