// The board canvas: its backing store, its cached rectangle, pointer conversion, framing and zoom.
import { requestBoardFrame } from '../core/board-frames';
import { state, ui } from '../core/state';
import { routines } from '../core/routines';
import { DEFAULT_FRAME, fitViewTransform, zoomedView } from '../common/boardGeometry';
import { MAX_PIXEL_RATIO, countFrame, newFrameTiming } from './resolution';
import { getFreeInsets } from '../core/layout';
import { allMapsBounds } from '../common/mapGeometry';
import { cancelCameraMove } from './camera';

const RECT_MAX_AGE_MS = 400;

export let boardCanvas: HTMLCanvasElement | null = null;
export let boardContext: CanvasRenderingContext2D | null = null;

let resolutionScale = 1;
const frameTiming = newFrameTiming();
let cachedRect: { rect: DOMRect; at: number } | null = null;

export function bindCanvas(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  boardCanvas = canvas;
  boardContext = canvas.getContext('2d');
  if (!boardContext) throw new Error('canvas 2D context unavailable');
  return boardContext;
}

function readRect(): DOMRect {
  const rect = boardCanvas!.getBoundingClientRect();
  cachedRect = { rect, at: performance.now() };
  return rect;
}

export function resizeCanvas(): void {
  if (!boardCanvas || !boardContext) return;
  const rect = readRect();
  const k = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO) * resolutionScale;
  const width = Math.max(1, Math.floor(rect.width * k));
  const height = Math.max(1, Math.floor(rect.height * k));
  // A new size clears the canvas, and a new scale changes how it must be drawn.
  requestBoardFrame();
  if (boardCanvas.width !== width) boardCanvas.width = width;
  if (boardCanvas.height !== height) boardCanvas.height = height;
  boardContext.setTransform(width / (rect.width || 1), 0, 0, height / (rect.height || 1), 0, 0);
}

export function getCanvasRect(): DOMRect {
  const now = performance.now();
  if (!cachedRect || cachedRect.rect.width === 0 || now - cachedRect.at > RECT_MAX_AGE_MS) return readRect();
  return cachedRect.rect;
}

export function pointerToWorld(event: { clientX: number; clientY: number }): { x: number; y: number } {
  const rect = readRect();
  const v = ui.view;
  return { x: (event.clientX - rect.left - v.x) / v.s, y: (event.clientY - rect.top - v.y) / v.s };
}

export function adaptResolution(time: number): void {
  const scale = countFrame(frameTiming, time, document.hidden, window.devicePixelRatio || 1, resolutionScale);
  if (scale !== null) {
    resolutionScale = scale;
    resizeCanvas();
  }
}

/** Frames the maps in the part of the board nothing covers; a canvas or map of no size keeps the current view. */
export function fitView(): void {
  if (!boardCanvas) return;
  const rect = readRect();
  const next = fitViewTransform(rect, allMapsBounds(state) ?? DEFAULT_FRAME, getFreeInsets());
  if (next) Object.assign(ui.view, next);
}

export function zoomAtPointer(event: WheelEvent): void {
  event.preventDefault();
  if (routines.isCameraLocked() || !boardCanvas) return;
  const rect = readRect();
  const next = zoomedView(ui.view, event.clientX - rect.left, event.clientY - rect.top, event.deltaY);
  cancelCameraMove();
  if (next) Object.assign(ui.view, next);
}

/** Clears whatever state a failed frame left on the context and puts back the pixel scale. */
export function recoverContext(): void {
  if (!boardContext) return;
  boardContext.reset?.();
  resizeCanvas();
}
