// Geometry of an effect area: direction, outline, surface, hit test, random points, and the
// bounds that keep an area from a peer small enough to draw.
import { CELL_SIZE as C } from '../core/state';
import type { WorldRect } from '../board/layerCache';
import { isEffectKey, isEffectShape, type EffectArea, type EffectShape } from './catalogue';

/** A coordinate further than this from the board's origin refuses the whole area. */
export const MAX_EFFECT_COORD = 1e6;
/** Areas longer than this many cells are cut to it, so one cast never covers a page with work. */
export const MAX_EFFECT_CELLS = 200;

export interface Vec {
  x: number;
  y: number;
}

export interface EffectFrame {
  len: number;
  u: Vec;
  p: Vec;
}

export function effectGeometry(a: EffectArea): EffectFrame {
  const dx = a.ex - a.x;
  const dy = a.ey - a.y;
  const len = Math.hypot(dx, dy);
  const u = len > 0 ? { x: dx / len, y: dy / len } : { x: 1, y: 0 };
  return { len, u, p: { x: -u.y, y: u.x } };
}

export function effectHalfWidth(sh: EffectShape | string): number {
  return sh === 'beam' ? 0.22 * C : C / 2;
}

const isRound = (sh: string) => sh === 'circle' || sh === 'burst';

export function effectCentre(a: EffectArea): Vec {
  if (isRound(a.sh)) return { x: a.x, y: a.y };
  const { len, u } = effectGeometry(a);
  return { x: a.x + (u.x * len) / 2, y: a.y + (u.y * len) / 2 };
}

/** Square cells covered. */
export function effectAreaCells(a: EffectArea): number {
  const k = effectGeometry(a).len / C;
  if (isRound(a.sh)) return Math.PI * k * k;
  if (a.sh === 'cone') return (k * k) / 2;
  return (k * 2 * effectHalfWidth(a.sh)) / C;
}

type PathSink = Pick<CanvasRenderingContext2D, 'beginPath' | 'moveTo' | 'lineTo' | 'arc' | 'closePath'>;

/** Outline at growth k (0 to 1) as the current path. */
export function traceEffectShape(ctx: PathSink, a: EffectArea, k: number): void {
  const { len, u, p } = effectGeometry(a);
  const L = len * k;
  ctx.beginPath();
  if (isRound(a.sh)) {
    ctx.arc(a.x, a.y, Math.max(1, L), 0, Math.PI * 2);
    return;
  }
  if (a.sh === 'cone') {
    ctx.moveTo(a.x, a.y);
    ctx.lineTo(a.x + u.x * L + (p.x * L) / 2, a.y + u.y * L + (p.y * L) / 2);
    ctx.lineTo(a.x + u.x * L - (p.x * L) / 2, a.y + u.y * L - (p.y * L) / 2);
    ctx.closePath();
    return;
  }
  const w = effectHalfWidth(a.sh);
  ctx.moveTo(a.x + p.x * w, a.y + p.y * w);
  ctx.lineTo(a.x + u.x * L + p.x * w, a.y + u.y * L + p.y * w);
  ctx.lineTo(a.x + u.x * L - p.x * w, a.y + u.y * L - p.y * w);
  ctx.lineTo(a.x - p.x * w, a.y - p.y * w);
  ctx.closePath();
}

/** The smallest box holding the outline at growth k: whatever is clipped to the area lies in it. */
export function effectBox(a: EffectArea, k: number): WorldRect {
  const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  const take = (x: number, y: number, r = 0) => {
    box.x0 = Math.min(box.x0, x - r);
    box.y0 = Math.min(box.y0, y - r);
    box.x1 = Math.max(box.x1, x + r);
    box.y1 = Math.max(box.y1, y + r);
  };
  traceEffectShape({ beginPath: () => undefined, closePath: () => undefined, moveTo: take, lineTo: take, arc: take }, a, k);
  return box;
}

/** Whether a board point lies inside the area, with a pixel of slack (the eraser). */
export function vfxHitTest(a: EffectArea, px: number, py: number): boolean {
  const { len, u, p } = effectGeometry(a);
  const dx = px - a.x;
  const dy = py - a.y;
  if (isRound(a.sh)) return Math.hypot(dx, dy) <= len + 1;
  const along = dx * u.x + dy * u.y;
  const across = Math.abs(dx * p.x + dy * p.y);
  if (along < 0 || along > len + 1) return false;
  return a.sh === 'cone' ? across <= along / 2 + 1 : across <= effectHalfWidth(a.sh) + 1;
}

/** A point uniform over the surface at growth k, drawn with `rnd`. */
export function pointInEffect(a: EffectArea, k: number, rnd: () => number): Vec {
  const { len, u, p } = effectGeometry(a);
  const L = len * k;
  const r1 = rnd();
  const r2 = rnd();
  if (isRound(a.sh)) {
    const d = L * Math.sqrt(r1);
    const t = 6.283 * r2;
    return { x: a.x + Math.cos(t) * d, y: a.y + Math.sin(t) * d };
  }
  const along = a.sh === 'cone' ? L * Math.sqrt(r1) : L * r1;
  const half = a.sh === 'cone' ? along / 2 : effectHalfWidth(a.sh);
  const across = (2 * r2 - 1) * half;
  return { x: a.x + u.x * along + p.x * across, y: a.y + u.y * along + p.y * across };
}

export function randomPointInEffect(a: EffectArea, k: number): Vec {
  return pointInEffect(a, k, Math.random);
}

export function seededPointInEffect(a: EffectArea, rnd: () => number): Vec {
  return pointInEffect(a, 1, rnd);
}

/** The area's end point pulled back so that it is at most `MAX_EFFECT_CELLS` long. */
export function boundEffectLength<T extends EffectArea>(a: T): T {
  const { len, u } = effectGeometry(a);
  const max = MAX_EFFECT_CELLS * C;
  if (len <= max) return a;
  return { ...a, ex: Math.round(a.x + u.x * max), ey: Math.round(a.y + u.y * max) };
}

function coordinate(value: unknown): number | null {
  const n = Math.round(Number(value));
  if (!Number.isFinite(n)) return Number.isNaN(n) ? 0 : null;
  return Math.abs(n) > MAX_EFFECT_COORD ? null : n;
}

/**
 * An area from a peer, a stored mark or a message: only the six fields are kept, a coordinate
 * that is not a number reads 0; an unknown effect or shape, or a coordinate too far out, refuses it.
 */
export function validateEffectArea(value: unknown): EffectArea | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (!isEffectKey(v.fx) || !isEffectShape(v.sh)) return null;
  const coords = [v.x, v.y, v.ex, v.ey].map(coordinate);
  if (coords.some((c) => c === null)) return null;
  const [x, y, ex, ey] = coords as number[];
  return boundEffectLength({ sh: v.sh, fx: v.fx, x, y, ex, ey });
}
