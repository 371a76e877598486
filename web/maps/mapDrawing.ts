// Board layers of the maps: the backdrop, each placed map, and the grid over the maps.
import { requestBoardFrame } from '../core/board-frames';
import { CELL_SIZE, state, ui } from '../core/state';
import { mapAngle, mapBounds, mapGeometry, placedMaps, traceMapOutline } from '../vision/mapGeometry';
import { demoMap, paintDemoMap } from './demoPainter';
import { backdropState, isImageReady, loadMapImage, mapImageCache, type MapImage } from './mapImages';
import type { MapTile } from './types';
import type { DeepReadonly } from '../model/readonly';
import { drawCachedLayer, newLayerCache, releaseLayerCache, type WorldRect } from '../board/layerCache';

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

/** World pixels around a map's bounds that its soft shadow, turned with it, may reach. */
const MAP_SHADOW_REACH = 40;
/** Screen pixels around a map that its loading line may reach, on a map narrower than the line. */
const LOADING_LINE_REACH = 160;

const mapsCache = newLayerCache();
/** A number for each image a map was drawn from, so that a preview replaced by the full image draws again. */
const imageIds = new WeakMap<object, number>();
let lastImageId = 0;

function imageId(img: MapImage | null): number {
  if (!img) return 0;
  let id = imageIds.get(img);
  if (id === undefined) {
    id = ++lastImageId;
    imageIds.set(img, id);
  }
  return id;
}

/**
 * Board layer: every map in list order, the first lowest. The maps stay put while the view pans
 * and redrawing them cost a software-drawn frame milliseconds: they are kept as a bitmap, unless one
 * is animated (its image changes in place).
 */
export function drawMaps(ctx: CanvasRenderingContext2D): void {
  const maps = placedMaps();
  if (!maps.length) return releaseLayerCache(mapsCache);
  const images = maps.map(mapImage);
  if (maps.some((map) => map.anim) || images.some((img) => img instanceof HTMLVideoElement)) {
    releaseLayerCache(mapsCache);
    for (const map of maps) drawMap(ctx, map);
    return;
  }
  const s = ui.view.s;
  const key = `${JSON.stringify(maps)}|${images.map(imageId).join(',')}|${s}`;
  drawCachedLayer(ctx, mapsCache, key, () => mapsReach(maps, images, s), (target) => {
    for (const map of maps) drawMap(target, map);
  });
}

/** The world rectangle that drawing the maps may touch. */
function mapsReach(maps: readonly DeepReadonly<MapTile>[], images: (MapImage | null)[], s: number): WorldRect {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  maps.forEach((map, i) => {
    const b = mapBounds(map);
    // A map that cannot be placed is not drawn, and must not void the others' rectangle.
    if (![b.x, b.y, b.w, b.h].every(Number.isFinite)) return;
    const reach = MAP_SHADOW_REACH + (images[i] ? 0 : LOADING_LINE_REACH / s);
    x0 = Math.min(x0, b.x - reach);
    y0 = Math.min(y0, b.y - reach);
    x1 = Math.max(x1, b.x + b.w + reach);
    y1 = Math.max(y1, b.y + b.h + reach);
  });
  return { x0, y0, x1, y1 };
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
