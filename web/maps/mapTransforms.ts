// Moving, scaling, turning and mirroring a placed map with everything that stands on it.
import { CELL_SIZE, state, ui } from '../core/state';
import { routines } from '../core/routines';
import { announceChange, commitChange } from '../core/table-changes';
import { reloadExplorationMemory } from '../vision/fog';
import { mapAngle, mapGeometry } from '../common/mapGeometry';
import { itemsOnMap, tokenCentre, transformItems, type MapItems, type Point } from './mapContents';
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
 * Applies change (which sets the angle and mirror flags) keeping the map's centre, then moves its
 * contents through f about that centre. With snap, the grid on and a square angle, the corner
 * lands on a grid corner and the contents follow the same shift.
 */
export function transformMapWithContents(map: MapTile, change: () => void, f: (p: Point) => Point, snap: boolean): void {
  const { cx, cy } = mapGeometry(map);
  const items = itemsOnMap(map);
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
  announceChange({ geometry: true });
}

/** Turns the map to the angle with its contents; false when it was already there. */
export function rotateMapTo(map: MapTile, angle: number, snap: boolean): boolean {
  const target = normalizeAngle(angle);
  const d = target - mapAngle(map);
  if (Math.abs(d) < MIN_TURN_DEGREES) return false;
  const r = (d * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  transformMapWithContents(
    map,
    () => {
      map.ang = target;
      delete map.rot;
    },
    (p) => ({ x: p.x * cos - p.y * sin, y: p.x * sin + p.y * cos }),
    snap,
  );
  return true;
}

/** The map's darkness, list and panel follow a change of its transform; the change is saved. */
export function commitMapChange(): void {
  reloadExplorationMemory();
  routines.renderMapEditor();
  commitChange({ geometry: true });
}

/** A quarter turn either way, or a mirror left-right ("h") or top-bottom ("v"). */
export function turnMap(map: MapTile, kind: TurnKind): void {
  const a = mapAngle(map);
  if (kind === 'cw') rotateMapTo(map, Math.floor(a / 90 + QUARTER_EPSILON) * 90 + 90, true);
  else if (kind === 'ccw') rotateMapTo(map, Math.ceil(a / 90 - QUARTER_EPSILON) * 90 - 90, true);
  else {
    const flag = kind === 'h' ? 'fx' : 'fy';
    transformMapWithContents(
      map,
      () => {
        map.ang = normalizeAngle(-a);
        delete map.rot;
        if (map[flag]) delete map[flag];
        else map[flag] = true;
      },
      kind === 'h' ? (p) => ({ x: -p.x, y: p.y }) : (p) => ({ x: p.x, y: -p.y }),
      true,
    );
  }
  if (map.ang === 0) delete map.ang;
  commitMapChange();
}

/** Scales the map about its corner; its walls, doors, lights and marks follow, its tokens stay. */
export function setMapScale(map: MapTile, scale: number): void {
  if (!Number.isFinite(scale)) return;
  const s = Math.min(MAX_MAP_SCALE, Math.max(MIN_MAP_SCALE, scale));
  const factor = s / map.scale;
  if (Math.abs(factor - 1) < 0.000001) return;
  const { x, y } = map;
  transformItems(itemsOnMap(map), (p) => ({ x: x + (p.x - x) * factor, y: y + (p.y - y) * factor }));
  map.scale = s;
  commitMapChange();
}

/** A map drag in progress: the contents are taken once, at the press. */
export interface MapDrag {
  map: MapTile;
  ox: number;
  oy: number;
  items: MapItems;
}

export function startMapDrag(map: MapTile, p: Point): MapDrag {
  return { map, ox: p.x - map.x, oy: p.y - map.y, items: itemsOnMap(map) };
}

/** The map's corner follows the pointer (by whole cells with the grid), its contents with it. */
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
  drag.map.x = x;
  drag.map.y = y;
  transformItems(drag.items, (q) => ({ x: q.x + dx, y: q.y + dy }));
  for (const t of drag.items.tokens) {
    t.x = hundredths(t.x + dx / CELL_SIZE);
    t.y = hundredths(t.y + dy / CELL_SIZE);
  }
  announceChange({ geometry: true });
}

/** Where the rotation knob stands (and its stem starts) for the map at zoom s. */
export function rotationKnobPosition(map: MapTile, s: number = ui.view.s): { knob: Point; stem: Point } {
  const g = mapGeometry(map);
  const ux = Math.sin(g.a);
  const uy = -Math.cos(g.a);
  const reach = g.H / 2 + 30 / s;
  return { knob: { x: g.cx + ux * reach, y: g.cy + uy * reach }, stem: { x: g.cx + (ux * g.H) / 2, y: g.cy + (uy * g.H) / 2 } };
}

const KNOB_REACH = 14;

export function hitRotationKnob(map: MapTile, p: Point): boolean {
  if (!ui.editMode || ui.editorTool !== 'map') return false;
  const { knob } = rotationKnobPosition(map);
  return Math.hypot(p.x - knob.x, p.y - knob.y) < KNOB_REACH / ui.view.s;
}

/** The pointer's direction from the map's centre (0 up, clockwise), by 15° unless free. */
export function rotateMapToPointer(map: MapTile, p: Point, free: boolean): void {
  const { cx, cy } = mapGeometry(map);
  let angle = (Math.atan2(p.x - cx, -(p.y - cy)) * 180) / Math.PI;
  if (!free) angle = Math.round(angle / 15) * 15;
  rotateMapTo(map, angle, !free);
  routines.renderMapEditor();
}
