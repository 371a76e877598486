// The darkness over the maps and the glow of each light, stopped by walls and closed doors.
import { requestAmbientFrame } from '../core/board-frames';
import { CELL_SIZE, reducedMotion, state } from '../core/state';
import { placedMaps } from '../common/mapGeometry';
import { traceMapOutline } from '../board/mapOutlines';
import { lightFlicker, lightKindOf, lightRadiusCells, isUsableLight, STEADY_FLICKER } from '../common/lightKinds';
import { traceVisibilityPolygon, visibilityPolygon } from './lineOfSight';
import type { LightSource } from './types';
import { glowFill } from './lightGlows';

/** Begins one path with the rotated outline of every placed map. */
export function traceAllMapOutlines(ctx: CanvasRenderingContext2D): void {
  ctx.beginPath();
  for (const map of placedMaps(state)) traceMapOutline(ctx, map);
}

/** Multiplied over a map: at darkness 0.7 a bluish (122, 115, 143). */
export function darknessColor(d: number): string {
  return `rgb(${Math.trunc(255 - 190 * d)},${Math.trunc(255 - 200 * d)},${Math.trunc(255 - 160 * d)})`;
}

function mapDarkness(ambient: unknown): number {
  const d = typeof ambient === 'number' ? ambient : state.ambient;
  return Number.isFinite(d) ? Math.max(0, Math.min(0.95, d)) : 0;
}

/** Board layer: each map darkened by its own darkness, or the table's. */
export function drawDarkness(ctx: CanvasRenderingContext2D): void {
  const maps = placedMaps(state);
  if (!state.lights || !maps.length) return;
  ctx.save();
  traceAllMapOutlines(ctx);
  ctx.clip();
  ctx.globalCompositeOperation = 'multiply';
  for (const map of maps) {
    const d = mapDarkness(map.ambient);
    if (d <= 0) continue;
    ctx.fillStyle = darknessColor(d);
    ctx.beginPath();
    traceMapOutline(ctx, map);
    ctx.fill();
  }
  ctx.restore();
}

/** Board layer: the flickering glow of each light over the maps, stopped by walls and closed doors. */
export function drawLightGlows(ctx: CanvasRenderingContext2D, time: number): void {
  if (!state.lights || !placedMaps(state).length) return;
  ctx.save();
  traceAllMapOutlines(ctx);
  ctx.clip();
  ctx.globalCompositeOperation = 'lighter';
  const transform = ctx.getTransform();
  const opacity = ctx.globalAlpha;
  (state.sources ?? []).forEach((light, i) => {
    if (!isUsableLight(light)) return;
    if (!reducedMotion) requestAmbientFrame();
    const m = reducedMotion ? STEADY_FLICKER : lightFlicker(light, i, time);
    const R = CELL_SIZE * lightRadiusCells(light) * m;
    ctx.save();
    // The glow is transparent beyond R: filling the line of sight inside the glow's square gives
    // what clipping to the line of sight and filling the square gave, without a path clip.
    ctx.beginPath();
    ctx.rect(light.x - R, light.y - R, 2 * R, 2 * R);
    ctx.clip();
    // The flicker scales every stop's opacity alike: the kept glow is filled under it.
    const glow = glowFill(ctx, transform, lightKindOf(light).rgb, light.x, light.y, R, m);
    ctx.fillStyle = glow.fill;
    ctx.globalAlpha = opacity * glow.alpha;
    traceVisibilityPolygon(ctx, visibilityPolygon(light.x, light.y));
    ctx.fill();
    ctx.restore();
  });
  ctx.restore();
}

function drawDisc(ctx: CanvasRenderingContext2D, x: number, y: number, r: number, fill: string | CanvasGradient): void {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

export function drawFlameGlow(
  ctx: CanvasRenderingContext2D,
  gx: number,
  gy: number,
  s: number,
  f: number,
  mid: string,
  outer: string,
): void {
  const g = ctx.createRadialGradient(gx, gy - 0.15 * s, 0, gx, gy, s * f);
  g.addColorStop(0, 'rgba(255,250,215,1)');
  g.addColorStop(0.4, mid);
  g.addColorStop(1, outer);
  drawDisc(ctx, gx, gy, 1.1 * s, g);
}

/** time 0 draws a steady flame. */
export function drawLightIcon(ctx: CanvasRenderingContext2D, light: LightSource, time: number, index: number): void {
  const { x, y } = light;
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  const f = time !== 0 ? lightFlicker(light, index, time) : STEADY_FLICKER;
  ctx.save();
  if (light.type === 'brazier') {
    drawDisc(ctx, x + 2, y + 4, 17, 'rgba(0,0,0,.5)');
    drawDisc(ctx, x, y, 16, '#2b241e');
    ctx.strokeStyle = '#5c4a36';
    ctx.lineWidth = 3;
    ctx.stroke();
    const coals = ctx.createRadialGradient(x, y, 0, x, y, 12);
    coals.addColorStop(0, '#ffcf6a');
    coals.addColorStop(0.6, '#d0441c');
    coals.addColorStop(1, '#3a1208');
    drawDisc(ctx, x, y, 12, coals);
    drawFlameGlow(ctx, x, y - 2, 15, f, 'rgba(255,170,60,.85)', 'rgba(255,70,10,0)');
  } else if (light.type === 'candle') {
    drawDisc(ctx, x, y, 4.5, '#efe3c4');
    ctx.strokeStyle = '#8a7550';
    ctx.lineWidth = 1;
    ctx.stroke();
    drawFlameGlow(ctx, x, y - 1, 6, f, 'rgba(255,205,110,.9)', 'rgba(255,120,30,0)');
  } else if (light.type === 'magic') {
    const wisp = ctx.createRadialGradient(x, y, 0, x, y, 14 * f);
    wisp.addColorStop(0, 'rgba(240,250,255,1)');
    wisp.addColorStop(0.35, 'rgba(130,190,255,.9)');
    wisp.addColorStop(1, 'rgba(60,110,255,0)');
    drawDisc(ctx, x, y, 15, wisp);
  } else {
    drawDisc(ctx, x, y, 6, '#2a2018');
    drawDisc(ctx, x, y, 3.5, '#8a6a3a');
    drawFlameGlow(ctx, x, y - 1, 9, f, 'rgba(255,190,80,.9)', 'rgba(255,90,20,0)');
  }
  ctx.restore();
}

/** Board layer: every light's icon, lights on or off. */
export function drawLightIcons(ctx: CanvasRenderingContext2D, time: number): void {
  (state.sources ?? []).forEach((light, i) => {
    if (!light) return;
    if (!reducedMotion) requestAmbientFrame();
    drawLightIcon(ctx, light, reducedMotion ? 0 : time, i);
  });
}
