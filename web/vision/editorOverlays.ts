// What the game master sees over the fog while the editor is open: the maps' outlines with the
// map tool, every wall, the wall or door being drawn, the snapped corner and the chosen light.
import { state, ui } from '../core/state';
import { routines } from '../core/routines';
import { drawMapOutlines } from '../board/mapOutlines';
import { formatMetres, snapToGrid } from '../common/units';
import { selectedLight } from './editorGestures';
import { lightRadiusCells } from '../common/lightKinds';
import type { Wall } from './types';

const WALL_INK = '#e7c77c';
const DOOR_INK = '#6fd0c4';
const CORNER_INK = '#fff3cf';
const LABEL_RISE = 18;
const LIGHT_GRAB_RADIUS = 22;

function dot(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

function drawWalls(ctx: CanvasRenderingContext2D, walls: readonly Wall[], s: number): void {
  ctx.lineCap = 'round';
  ctx.beginPath();
  for (const w of walls) {
    ctx.moveTo(w.x1, w.y1);
    ctx.lineTo(w.x2, w.y2);
  }
  ctx.strokeStyle = 'rgba(0,0,0,.6)';
  ctx.lineWidth = 7 / s;
  ctx.stroke();
  ctx.strokeStyle = WALL_INK;
  ctx.lineWidth = 3.5 / s;
  ctx.stroke();
  ctx.fillStyle = CORNER_INK;
  for (const w of walls) {
    dot(ctx, w.x1, w.y1, 4 / s);
    dot(ctx, w.x2, w.y2, 4 / s);
  }
}

function drawPendingSegment(ctx: CanvasRenderingContext2D, s: number): void {
  const start = ui.wallStart;
  const hover = ui.hoverPoint;
  if (!start || !hover || (ui.editorTool !== 'wall' && ui.editorTool !== 'door')) return;
  const end = snapToGrid(hover, state.grid);
  ctx.save();
  ctx.setLineDash([8 / s, 6 / s]);
  ctx.lineWidth = 3 / s;
  ctx.strokeStyle = ui.editorTool === 'door' ? DOOR_INK : WALL_INK;
  ctx.beginPath();
  ctx.moveTo(start.x, start.y);
  ctx.lineTo(end.x, end.y);
  ctx.stroke();
  ctx.restore();
  const length = Math.hypot(end.x - start.x, end.y - start.y);
  routines.drawLabelBox(ctx, `${formatMetres(length)} m`, (start.x + end.x) / 2, (start.y + end.y) / 2 - LABEL_RISE);
}

function drawSnapDot(ctx: CanvasRenderingContext2D, s: number): void {
  const hover = ui.hoverPoint;
  if (!hover || !state.grid || (ui.editorTool !== 'wall' && ui.editorTool !== 'door')) return;
  const q = snapToGrid(hover, state.grid);
  ctx.fillStyle = CORNER_INK;
  dot(ctx, q.x, q.y, 5 / s);
}

function drawSelectedLight(ctx: CanvasRenderingContext2D, s: number): void {
  const light = selectedLight();
  if (!light || !Number.isFinite(light.x) || !Number.isFinite(light.y)) return;
  ctx.save();
  ctx.strokeStyle = 'rgba(231,199,124,.9)';
  ctx.setLineDash([8, 8]);
  ctx.lineWidth = 2 / s;
  ctx.beginPath();
  ctx.arc(light.x, light.y, lightRadiusCells(light) * 64, 0, Math.PI * 2);
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.lineWidth = 2.5;
  ctx.beginPath();
  ctx.arc(light.x, light.y, LIGHT_GRAB_RADIUS, 0, Math.PI * 2);
  ctx.stroke();
  ctx.restore();
}

/** Board layer, after the fog, in world pixels; only in the editor. */
export function drawEditorOverlays(ctx: CanvasRenderingContext2D): void {
  if (!ui.editMode) return;
  const s = ui.view.s;
  ctx.save();
  if (ui.editorTool === 'map') drawMapOutlines(ctx, ui.selectedMapId);
  drawWalls(ctx, state.walls ?? [], s);
  drawPendingSegment(ctx, s);
  drawSnapDot(ctx, s);
  drawSelectedLight(ctx, s);
  ctx.restore();
}
