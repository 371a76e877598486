// One board frame: the registered layers in their stacking order, drawn on the animation frames
// where something changed or moves.
import { state, ui } from '../core/state';
import { routines } from '../core/routines';
import { BOARD_LAYER_ORDER, boardLayers, isGroundLayer, isWorldLayer, registerBoardLayer, type RegisteredLayer } from '../core/board-layers';
import { requestBoardFrame, takeBoardFrame } from '../core/board-frames';
import { boardCanvas, boardContext, adaptResolution, getCanvasRect, recoverContext } from './canvas';
import { board } from './boardState';
import { drawPendingLabels } from './tokenDraw';
import { drawTokenLayer } from './tokenLayers';
import { tokenAt } from '../common/boardGeometry';
import { hitFilter, isGmView } from './selection';
import { drawHandles, drawSelectionBox } from './overlays';
import { continueGlass, drawGlass, measureGlass } from './glass';
import { drawGround } from './ground';
import { copyOnDevicePixels } from './layerCache';

/** Darkens the canvas's edges, in canvas pixels. */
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

function drawVignette(ctx: CanvasRenderingContext2D): void {
  const rect = getCanvasRect();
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
  copyOnDevicePixels(ctx, vignette.canvas);
}

/** The names queued by the token layers, the hovered or dragged token's first. */
function drawQueuedLabels(ctx: CanvasRenderingContext2D): void {
  const drag = board.dragState;
  const dragged = drag?.kind === 'tok' ? drag.token : undefined;
  const hovered = !drag && ui.hoverPoint ? tokenAt(state.tokens, ui.hoverPoint, hitFilter()) : undefined;
  drawPendingLabels(ctx, hovered, dragged);
}

/** The board's own layers: tokens, their labels, the selection, the effects' place and the vignette. */
export function registerFrameLayers(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.decorTokens, (ctx, time) => drawTokenLayer(ctx, 'decor', time));
  registerBoardLayer(BOARD_LAYER_ORDER.tokens, (ctx, time) => drawTokenLayer(ctx, 'tok', time));
  registerBoardLayer(BOARD_LAYER_ORDER.gmTokens, (ctx, time) => {
    if (isGmView()) drawTokenLayer(ctx, 'gm', time);
  });
  registerBoardLayer(BOARD_LAYER_ORDER.pendingLabels, drawQueuedLabels);
  // Through the registry, so that the diagnostics can time the effects.
  registerBoardLayer(BOARD_LAYER_ORDER.vfx, (ctx, time) => routines.drawVfx(ctx, time));
  registerBoardLayer(BOARD_LAYER_ORDER.selectionBox, drawSelectionBox);
  registerBoardLayer(BOARD_LAYER_ORDER.handles, drawHandles);
  registerBoardLayer(BOARD_LAYER_ORDER.vignette, drawVignette);
}

/** Draws the whole board once, the ground through its kept bitmap; the caller schedules the next frame. */
export function drawFrame(time: number): void {
  const ctx = boardContext;
  if (!ctx || !boardCanvas) return;
  board.pendingLabels = [];
  const layers = boardLayers();
  const above = layers.findIndex((layer) => !isGroundLayer(layer.order));
  const groundCount = above < 0 ? layers.length : above;
  drawGround(ctx, layers.slice(0, groundCount), time, drawLayers);
  drawLayers(ctx, layers.slice(groundCount), time);
}

/** Draws layers in their order, the world ones under the view's transform. */
function drawLayers(ctx: CanvasRenderingContext2D, layers: readonly RegisteredLayer[], time: number): void {
  const v = ui.view;
  let inWorld = false;
  try {
    for (const layer of layers) {
      const world = isWorldLayer(layer.order);
      if (world !== inWorld) {
        if (world) {
          ctx.save();
          ctx.translate(v.x, v.y);
          ctx.scale(v.s, v.s);
        } else {
          ctx.restore();
        }
        inWorld = world;
      }
      layer.draw(ctx, time);
    }
  } finally {
    if (inWorld) ctx.restore();
  }
}

const reportedFrameErrors = new Set<string>();

/** Each distinct failure is logged once, not sixty times a second. */
function reportFrameError(err: unknown): void {
  const key = err instanceof Error ? `${err.name}: ${err.message}` : String(err);
  if (reportedFrameErrors.has(key)) return;
  reportedFrameErrors.add(key);
  console.error('Erreur pendant le dessin du plateau', err);
}

/** The view the last frame was drawn with: a view moved by any means draws the board again. */
let drawnView = '';
/**
 * The widgets' glass follows a board that changed at most this often. Each refresh reads the
 * board back and blurs it: done at every drawn frame it doubled a full board's frames, and a blur
 * that lags a few frames behind cannot be told from one that does not.
 */
const GLASS_REFRESH_MS = 100;
/** Whether the board changed since its glass was painted, and when that was. */
let glassStale = false;
let glassPaintedAt = -Infinity;

/** One animation frame: the board drawn if due, then the next one requested whatever it threw. */
export function renderFrame(time: number): void {
  try {
    routines.stepCamera(time);
    adaptResolution(time);
    const glassMoved = measureGlass();
    const { x, y, s } = ui.view;
    const view = `${x},${y},${s}`;
    if (view !== drawnView) requestBoardFrame();
    const drawn = takeBoardFrame(time);
    if (drawn) {
      drawnView = view;
      drawFrame(time);
    }
    if (drawn) glassStale = true;
    // The glass is painted on a frame where the board rests, so that each fits in a frame; while
    // the board is drawn frame after frame, with one of them, less often, its blurs spread over the
    // frames that follow. Widgets that moved take their glass along in the same frame.
    const since = time - glassPaintedAt;
    const glassDue = glassMoved || (glassStale && since >= (drawn ? 2 * GLASS_REFRESH_MS : GLASS_REFRESH_MS));
    if (glassDue && boardContext) {
      glassStale = false;
      glassPaintedAt = time;
      drawGlass(boardContext, glassMoved);
    } else {
      continueGlass();
    }
  } catch (err) {
    reportFrameError(err);
    recoverContext();
    // The canvas may hold half a frame: the next one tries again.
    requestBoardFrame();
  } finally {
    requestAnimationFrame(renderFrame);
  }
}

