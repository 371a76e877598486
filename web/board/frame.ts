// One board frame, redrawn on every animation frame in a fixed stacking order.
import { state, ui } from '../core/state';
import { routines } from '../core/routines';
import { boardCanvas, boardContext, adaptResolution, getCanvasRect, recoverContext } from './canvas';
import { board } from './boardState';
import { drawPendingLabels, drawToken } from './tokenDraw';
import { layerOf, tokenAt } from './geometry';
import { hitFilter, isGmView } from './selection';
import { drawHandles, drawSelectionBox } from './overlays';

function paintVignette(ctx: CanvasRenderingContext2D, width: number, height: number): void {
  const g = ctx.createRadialGradient(width / 2, height / 2, Math.min(width, height) * 0.35, width / 2, height / 2, Math.max(width, height) * 0.75);
  g.addColorStop(0, 'rgba(0,0,0,0)');
  g.addColorStop(1, 'rgba(0,0,0,.6)');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, width, height);
}

/**
 * The vignette only changes with the board's size, while shading its gradient over every pixel
 * cost a software-drawn frame several milliseconds: it is painted once per size and copied.
 */
let vignette: { canvas: HTMLCanvasElement; key: string } | null = null;

function drawVignette(ctx: CanvasRenderingContext2D, rect: DOMRect): void {
  const { width, height } = ctx.canvas;
  const base = ctx.getTransform();
  const key = [width, height, rect.width, rect.height, base.a, base.d].join(',');
  if (vignette?.key !== key) {
    const canvas = vignette?.canvas ?? document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const own = canvas.getContext('2d');
    if (!own) return paintVignette(ctx, rect.width, rect.height);
    own.setTransform(base);
    paintVignette(own, rect.width, rect.height);
    vignette = { canvas, key };
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(vignette.canvas, 0, 0);
  ctx.restore();
}

function drawLayerTokens(ctx: CanvasRenderingContext2D, layer: 'tok' | 'decor' | 'gm', time: number): void {
  for (const t of state.tokens) if (layerOf(t) === layer) drawToken(ctx, t, time);
}

/** Draws the whole board once; the caller schedules the next frame. */
export function drawFrame(time: number): void {
  routines.stepCamera(time);
  adaptResolution(time);
  const ctx = boardContext;
  if (!ctx || !boardCanvas) return;
  const rect = getCanvasRect();
  const v = ui.view;
  board.pendingLabels = [];
  routines.drawBackdrop(ctx, time);
  ctx.save();
  ctx.translate(v.x, v.y);
  ctx.scale(v.s, v.s);
  try {
    routines.drawMaps(ctx, time);
    if (state.grid) routines.drawGrid(ctx, time);
    routines.drawDoors(ctx, time);
    routines.drawLightLayer(ctx, time);
    routines.drawLightIcons(ctx, time);
    drawLayerTokens(ctx, 'decor', time);
    routines.drawMarks(ctx, time);
    routines.drawMarkInProgress(ctx, time);
    routines.drawMovementMeter(ctx, time);
    drawLayerTokens(ctx, 'tok', time);
    if (isGmView()) drawLayerTokens(ctx, 'gm', time);
    const drag = board.dragState;
    const dragged = drag?.kind === 'tok' ? drag.token : undefined;
    const hovered = !drag && ui.hoverPoint ? tokenAt(state.tokens, ui.hoverPoint, hitFilter()) : undefined;
    drawPendingLabels(ctx, hovered, dragged);
    routines.drawVfx(ctx, time);
    routines.drawTargets(ctx, time);
    drawSelectionBox(ctx);
    drawHandles(ctx);
    if (state.fog) routines.updateFog(ctx, time);
    if (!ui.playerView) routines.drawNotes(ctx, time);
    if (ui.editMode) routines.drawEditorOverlays(ctx, time);
    routines.drawPings(ctx, time);
    routines.drawRuler(ctx, time);
  } finally {
    ctx.restore();
  }
  drawVignette(ctx, rect);
  routines.drawWeather(ctx, time);
  routines.drawDiceRoll(ctx, time);
}

const reportedFrameErrors = new Set<string>();

/** Each distinct failure is logged once, not sixty times a second. */
function reportFrameError(err: unknown): void {
  const key = err instanceof Error ? `${err.name}: ${err.message}` : String(err);
  if (reportedFrameErrors.has(key)) return;
  reportedFrameErrors.add(key);
  console.error('Erreur pendant le dessin du plateau', err);
}

/** One frame, then the next one is requested whatever the frame threw. */
export function renderFrame(time: number): void {
  try {
    drawFrame(time);
  } catch (err) {
    reportFrameError(err);
    recoverContext();
  } finally {
    requestAnimationFrame(renderFrame);
  }
}

