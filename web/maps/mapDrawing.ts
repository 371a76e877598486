// Board layers of the maps: the backdrop, each placed map, and the grid over the maps.
import { requestBoardFrame } from '../core/board-frames';
import { CELL_SIZE, state, ui } from '../core/state';
import { mapAngle, mapBounds, mapGeometry, placedMaps, traceMapOutline } from '../vision/mapGeometry';
import { demoMap, paintDemoMap } from './demoPainter';
import { backdropState, isImageReady, loadMapImage, mapImageCache, type MapImage } from './mapImages';
import type { MapTile } from './types';

function imageSize(img: MapImage): [number, number] {
  if (img instanceof HTMLVideoElement) return [img.videoWidth, img.videoHeight];
  if (img instanceof HTMLImageElement) return [img.naturalWidth, img.naturalHeight];
  return [img.width, img.height];
}

/** Canvas pixels: the backdrop covering the canvas under a veil, or the plain table colour. */
export function drawBackdrop(ctx: CanvasRenderingContext2D): void {
  const { width, height } = ctx.canvas;
  const img = backdropState.element;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (img && isImageReady(img)) {
    const [iw, ih] = imageSize(img);
    if (img instanceof HTMLVideoElement && !img.paused) requestBoardFrame();
    const scale = Math.max(width / iw, height / ih);
    ctx.drawImage(img, (width - iw * scale) / 2, (height - ih * scale) / 2, iw * scale, ih * scale);
    ctx.fillStyle = 'rgba(8,6,4,.35)';
  } else {
    ctx.fillStyle = '#0e0b09';
  }
  ctx.fillRect(0, 0, width, height);
  ctx.restore();
}

function mapImage(map: MapTile): MapImage | null {
  if (map.kind === 'demo') return demoMap.image ?? paintDemoMap();
  if (!map.key) return null;
  loadMapImage(map);
  const entry = mapImageCache.get(map.key);
  return isImageReady(entry) ? entry : null;
}

export function drawMap(ctx: CanvasRenderingContext2D, map: MapTile): void {
  const g = mapGeometry(map);
  if (![g.cx, g.cy, g.W, g.H, g.a].every(Number.isFinite)) return;
  ctx.save();
  ctx.translate(g.cx, g.cy);
  ctx.rotate(g.a);
  ctx.fillStyle = 'rgba(0,0,0,.16)';
  for (const d of [22, 14, 7]) ctx.fillRect(-g.W / 2 - d, -g.H / 2 - d + 8, g.W + 2 * d, g.H + 2 * d);
  ctx.fillStyle = '#14110e';
  ctx.fillRect(-g.W / 2, -g.H / 2, g.W, g.H);
  const img = mapImage(map);
  if (img) {
    if (img instanceof HTMLVideoElement && !img.paused) requestBoardFrame();
    ctx.scale(map.fx ? -1 : 1, map.fy ? -1 : 1);
    ctx.drawImage(img, -g.W / 2, -g.H / 2, g.W, g.H);
  } else {
    ctx.fillStyle = '#d6b066';
    ctx.font = `${Math.max(14, 16 / ui.view.s)}px "Alegreya Sans", sans-serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText('Chargement de la carte…', 0, 0);
  }
  ctx.restore();
}

/** Board layer: every map in list order, the first lowest. */
export function drawMaps(ctx: CanvasRenderingContext2D): void {
  for (const map of placedMaps()) drawMap(ctx, map);
}

function gridLines(ctx: CanvasRenderingContext2D, x0: number, y0: number, x1: number, y1: number): void {
  ctx.beginPath();
  for (let x = Math.ceil(x0 / CELL_SIZE) * CELL_SIZE; x <= x1; x += CELL_SIZE) {
    ctx.moveTo(x, y0);
    ctx.lineTo(x, y1);
  }
  for (let y = Math.ceil(y0 / CELL_SIZE) * CELL_SIZE; y <= y1; y += CELL_SIZE) {
    ctx.moveTo(x0, y);
    ctx.lineTo(x1, y);
  }
  ctx.stroke();
}

/** Board layer: cell lines aligned on the world origin, over the whole view or only on the maps. */
export function drawGrid(ctx: CanvasRenderingContext2D): void {
  if (!state.grid) return;
  const { view } = ui;
  const k = ctx.getTransform().a / view.s;
  const cssScale = Number.isFinite(k) && k > 0 ? k : 1;
  const vx0 = -view.x / view.s;
  const vy0 = -view.y / view.s;
  const vx1 = vx0 + ctx.canvas.width / cssScale / view.s;
  const vy1 = vy0 + ctx.canvas.height / cssScale / view.s;
  ctx.save();
  ctx.lineWidth = 1 / view.s;
  const maps = placedMaps();
  if (!maps.length) {
    ctx.strokeStyle = 'rgba(214,176,102,.14)';
    gridLines(ctx, vx0, vy0, vx1, vy1);
    ctx.restore();
    return;
  }
  ctx.strokeStyle = 'rgba(20,12,6,.32)';
  for (const map of maps) {
    const b = mapBounds(map);
    const x0 = Math.max(b.x, vx0);
    const y0 = Math.max(b.y, vy0);
    const x1 = Math.min(b.x + b.w, vx1);
    const y1 = Math.min(b.y + b.h, vy1);
    if (!(x0 < x1 && y0 < y1)) continue;
    const square = mapAngle(map) % 90 === 0;
    ctx.save();
    if (!square) {
      ctx.beginPath();
      traceMapOutline(ctx, map);
      ctx.clip();
    }
    gridLines(ctx, x0, y0, x1, y1);
    ctx.restore();
  }
  ctx.restore();
}
