// The map tool of the editor: pick the topmost map and drag it with its contents, or turn the
// chosen one by its knob; a press on no map lets the board pan.
import { state, ui } from '../core/state';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import type { DeepReadonly } from '../model/readonly';
import type { BoardPoint, ToolHandler, ToolPress } from '../board/toolDispatch';
import { mapAngle, mapContainsPoint } from '../vision/mapGeometry';
import { dragMap, hitRotationKnob, rotateMapToPointer, rotationKnobPosition, startMapDrag, type MapDrag } from './mapTransforms';
import type { MapTile } from './types';

type MapGesture = { kind: 'tile'; drag: MapDrag } | { kind: 'tileRot'; map: DeepReadonly<MapTile> };

let gesture: MapGesture | null = null;

/** The Shift key at the last pointer move anywhere on the page: Shift frees the knob's steps. */
export const pointerKeys = { shiftHeld: false };

export function findMap(id: string | null): DeepReadonly<MapTile> | undefined {
  return id === null ? undefined : (state.maps ?? []).find((m) => m.id === id);
}

export function mapToolPointerDown(_event: PointerEvent, p: BoardPoint): ToolPress {
  const selected = findMap(ui.selectedMapId);
  if (selected && hitRotationKnob(selected, p)) {
    gesture = { kind: 'tileRot', map: selected };
    return true;
  }
  const maps = state.maps ?? [];
  for (let i = maps.length - 1; i >= 0; i--) {
    if (!mapContainsPoint(maps[i], p.x, p.y, 0)) continue;
    ui.selectedMapId = maps[i].id;
    routines.renderMapEditor();
    gesture = { kind: 'tile', drag: startMapDrag(maps[i], p) };
    return true;
  }
  ui.selectedMapId = null;
  routines.renderMapEditor();
  return 'pan';
}

/** The map moved or turned live: its release saves where it ended. */
function endMapGesture(): void {
  if (!gesture) return;
  gesture = null;
  changeTable({ maps: true, geometry: true });
}

export const mapToolHandler: ToolHandler = {
  down(event, p) {
    if (!ui.editMode || ui.editorTool !== 'map') return false;
    return mapToolPointerDown(event, p);
  },
  move(_event, p) {
    if (gesture?.kind === 'tile') dragMap(gesture.drag, p);
    else if (gesture?.kind === 'tileRot') rotateMapToPointer(gesture.map, p, pointerKeys.shiftHeld);
  },
  up: endMapGesture,
  // What was moved stays moved: a right press only ends the gesture.
  cancel: endMapGesture,
};

/** The map being turned by its knob, for the angle label. */
export function rotatingMap(): DeepReadonly<MapTile> | undefined {
  return gesture?.kind === 'tileRot' ? gesture.map : undefined;
}

/** The knob over the chosen map, with its angle while it turns; world pixels. */
export function drawMapRotationKnob(ctx: CanvasRenderingContext2D, map: DeepReadonly<MapTile>): void {
  const s = ui.view.s;
  const { knob, stem } = rotationKnobPosition(map, s);
  ctx.save();
  ctx.strokeStyle = 'rgba(240,215,138,.85)';
  ctx.lineWidth = 1.5 / s;
  ctx.beginPath();
  ctx.moveTo(stem.x, stem.y);
  ctx.lineTo(knob.x, knob.y);
  ctx.stroke();
  ctx.fillStyle = '#f0d78a';
  ctx.strokeStyle = '#2b1c10';
  ctx.lineWidth = 2 / s;
  ctx.beginPath();
  ctx.arc(knob.x, knob.y, 9 / s, 0, Math.PI * 2);
  ctx.fill();
  ctx.stroke();
  ctx.lineWidth = 1.6 / s;
  ctx.beginPath();
  ctx.arc(knob.x, knob.y, 4.5 / s, -2.4, 1.2);
  ctx.stroke();
  if (rotatingMap() === map) {
    ctx.translate(knob.x, knob.y);
    ctx.scale(1 / s, 1 / s);
    routines.drawLabelBox(ctx, `${Math.round(mapAngle(map))}°`, 0, -22);
  }
  ctx.restore();
}

/** Board layer of the editor: the chosen map's knob while the map tool is on. */
export function drawMapToolOverlay(ctx: CanvasRenderingContext2D): void {
  if (!ui.editMode || ui.editorTool !== 'map') return;
  const map = findMap(ui.selectedMapId);
  if (map) drawMapRotationKnob(ctx, map);
}
