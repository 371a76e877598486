// The game master's camera as pure arithmetic: where a flight aims, how it eases, what a peer may send.
import type { CameraView } from '../model/board';

export const MIN_CAMERA_ZOOM = 0.15;
export const MAX_CAMERA_ZOOM = 4;

/** A move of the view: from and to are view transforms (screen = world × s + (x, y)). */
export interface CameraTween {
  from: CameraView;
  to: CameraView;
  t0: number;
  dur: number;
}

export function clampZoom(zoom: number): number {
  return Math.min(MAX_CAMERA_ZOOM, Math.max(MIN_CAMERA_ZOOM, zoom));
}

/** Cubic ease in and out. */
export function cameraEase(p: number): number {
  return p < 0.5 ? 4 * p * p * p : 1 - (-2 * p + 2) ** 3 / 2;
}

/** The view that puts the world point at the screen point (cx, cy) with the zoom clamped. */
export function viewCentredOn(x: number, y: number, zoom: number, cx: number, cy: number): CameraView {
  const s = clampZoom(zoom);
  return { x: cx - x * s, y: cy - y * s, s };
}

/**
 * The view at `time`: the zoom moves geometrically so that it feels even, and the world point at
 * the free area's centre (cx, cy) moves in a straight line; `done` once the time is up.
 */
export function tweenView(tween: CameraTween, time: number, cx: number, cy: number): { view: CameraView; done: boolean } {
  const p = tween.dur > 0 ? Math.min(1, Math.max(0, (time - tween.t0) / tween.dur)) : 1;
  const e = cameraEase(p);
  const { from, to } = tween;
  const s = from.s * (to.s / from.s) ** e;
  const fx = (cx - from.x) / from.s;
  const fy = (cy - from.y) / from.s;
  const wx = fx + ((cx - to.x) / to.s - fx) * e;
  const wy = fy + ((cy - to.y) / to.s - fy) * e;
  return { view: { x: cx - wx * s, y: cy - wy * s, s }, done: p >= 1 };
}

/** A camera view from a peer or a stored table: finite numbers and a positive zoom, else nothing. */
export function readCameraView(value: unknown): CameraView | null {
  if (!value || typeof value !== 'object') return null;
  const { x, y, s } = value as Record<string, unknown>;
  if (typeof x !== 'number' || typeof y !== 'number' || typeof s !== 'number') return null;
  if (!Number.isFinite(x) || !Number.isFinite(y) || !Number.isFinite(s) || s <= 0) return null;
  return { x, y, s };
}
