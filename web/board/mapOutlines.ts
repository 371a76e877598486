// Outlines of the placed maps while the map tool of the editor is on, with the chosen map's label.
import { CELL_SIZE, state, ui } from '../core/state';
import { mapBounds, mapCorners, placedMaps } from '../common/mapGeometry';
import type { MapTile } from '../model/maps';

const LABEL_FONT = 'bold 14px "Alegreya Sans", sans-serif';
const LABEL_HEIGHT = 24;
const LABEL_RISE = 28;
const LABEL_PADDING = 18;

/** "Crypte · 19 × 15 cases": the name and the size of the map's bounds in whole cells. */
export function mapLabelText(map: MapTile): string {
  const b = mapBounds(map);
  return `${map.name} · ${Math.round(b.w / CELL_SIZE)} × ${Math.round(b.h / CELL_SIZE)} cases`;
}

/** Adds the rotated rectangle as a closed sub-path of the current path. */
export function traceMapOutline(ctx: CanvasRenderingContext2D, map: MapTile): void {
  const corners = mapCorners(map);
  ctx.moveTo(corners[0].x, corners[0].y);
  for (let i = 1; i < corners.length; i++) ctx.lineTo(corners[i].x, corners[i].y);
  ctx.closePath();
}

/** Every map's rotated outline; the chosen one bold, with its label at screen size over its bounds. */
export function drawMapOutlines(ctx: CanvasRenderingContext2D, selectedMapId: string | null): void {
  const s = ui.view.s;
  let selected: MapTile | undefined;
  ctx.save();
  for (const map of placedMaps(state)) {
    const chosen = map.id === selectedMapId;
    if (chosen) selected = map;
    ctx.lineWidth = chosen ? 3 / s : 1.5 / s;
    ctx.strokeStyle = chosen ? '#f0d79a' : 'rgba(214,176,102,.6)';
    ctx.setLineDash(chosen ? [] : [10 / s, 6 / s]);
    ctx.beginPath();
    traceMapOutline(ctx, map);
    ctx.stroke();
  }
  if (selected) {
    const b = mapBounds(selected);
    const text = mapLabelText(selected);
    ctx.translate(b.x, b.y);
    ctx.scale(1 / s, 1 / s);
    ctx.font = LABEL_FONT;
    const width = ctx.measureText(text).width + LABEL_PADDING;
    ctx.fillStyle = '#d6b066';
    ctx.fillRect(0, -LABEL_RISE, width, LABEL_HEIGHT);
    ctx.fillStyle = '#22180a';
    ctx.textAlign = 'left';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, LABEL_PADDING / 2, -LABEL_RISE + LABEL_HEIGHT / 2);
  }
  ctx.restore();
}
