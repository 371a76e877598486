// Geometry of the marks: templates, their snapping and labels, the ruler's text and the hit test.
// Pure: the drawing and the tools call these with the table's grid and the view's zoom.
import type { Mark } from '../model/board';
import type { DeepReadonly } from '../model/readonly';
import { CELL_SIZE, INK_COLORS } from '../core/state';
import { formatMetres } from '../maps/units';
import { pointSegmentDistance } from '../vision/lineOfSight';

/** A mark of the table as readers see it. */
export type ReadonlyMark = DeepReadonly<Mark>;

export interface Point {
  x: number;
  y: number;
}

/** World rectangle, for the cells a template may fill. */
export interface WorldRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export const TEMPLATE_KINDS = ['circle', 'cone', 'line'] as const;
/** Templates shorter than this on release were clicks, not drags. */
export const MIN_TEMPLATE_PX = 8;
const LINE_HALF_WIDTH = CELL_SIZE / 2;
const TEMPLATE_LABELS: Record<string, string> = { circle: 'rayon ', cone: 'cône ', line: 'ligne ' };
const HEX_COLOR = /^#[0-9a-f]{6}$/i;

/** A coordinate read from a mark that any peer or file may have written; anything not finite is 0. */
export function coord(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

export function isTemplate(mark: ReadonlyMark): boolean {
  return (TEMPLATE_KINDS as readonly string[]).includes(mark.kind);
}

export function templateVector(mark: ReadonlyMark): { len: number; ux: number; uy: number } {
  const dx = coord(mark.ex) - coord(mark.x);
  const dy = coord(mark.ey) - coord(mark.y);
  const len = Math.hypot(dx, dy);
  return len > 0 ? { len, ux: dx / len, uy: dy / len } : { len: 0, ux: 1, uy: 0 };
}

export function templateContains(mark: ReadonlyMark, px: number, py: number): boolean {
  const { len, ux, uy } = templateVector(mark);
  if (!(len >= 1)) return false;
  const rx = px - coord(mark.x);
  const ry = py - coord(mark.y);
  const along = rx * ux + ry * uy;
  const across = Math.abs(rx * uy - ry * ux);
  switch (mark.kind) {
    case 'circle':
      return Math.hypot(rx, ry) <= len + 1;
    case 'cone':
      return along >= 0 && along <= len + 1 && across <= along / 2 + 1;
    case 'line':
      return along >= 0 && along <= len + 1 && across <= LINE_HALF_WIDTH + 1;
    default:
      return false;
  }
}

export function cellCentre(p: Point): Point {
  return { x: (Math.floor(p.x / CELL_SIZE) + 0.5) * CELL_SIZE, y: (Math.floor(p.y / CELL_SIZE) + 0.5) * CELL_SIZE };
}

function gridCorner(p: Point): Point {
  return { x: Math.round(p.x / CELL_SIZE) * CELL_SIZE, y: Math.round(p.y / CELL_SIZE) * CELL_SIZE };
}

/** Circles and cones start on a grid corner, lines in a cell's middle so that they fill a row of cells. */
export function templateOrigin(kind: string, p: Point, grid: boolean): Point {
  if (!grid) return { x: p.x, y: p.y };
  return kind === 'line' ? cellCentre(p) : gridCorner(p);
}

/** With the grid on a template is a whole number of cells long, one at least. */
export function templateEnd(origin: Point, pointer: Point, grid: boolean): Point {
  const dx = pointer.x - origin.x;
  const dy = pointer.y - origin.y;
  const d = Math.hypot(dx, dy);
  if (!grid || d <= 1) return { x: pointer.x, y: pointer.y };
  const len = Math.max(CELL_SIZE, Math.round(d / CELL_SIZE) * CELL_SIZE);
  return { x: origin.x + (dx / d) * len, y: origin.y + (dy / d) * len };
}

export function templateLabel(mark: ReadonlyMark): string {
  return `${TEMPLATE_LABELS[mark.kind] ?? ''}${formatMetres(templateVector(mark).len)} m`;
}

/** Cells are counted the long way with the grid on: a diagonal step is one cell. */
export function rulerText(a: Point, b: Point, grid: boolean): string {
  if (!grid) return `${formatMetres(Math.hypot(b.x - a.x, b.y - a.y))} m`;
  const n = Math.floor(Math.max(Math.abs(b.x - a.x), Math.abs(b.y - a.y)) / CELL_SIZE);
  return `${String(n * 1.5).replace('.', ',')} m · ${n} case${n > 1 ? 's' : ''}`;
}

/** A mark's colour may come from any peer or file: anything but "#rrggbb" draws in the first ink. */
export function hexToRgba(hex: unknown, alpha: number): string {
  const color = typeof hex === 'string' && HEX_COLOR.test(hex) ? hex : INK_COLORS[0];
  const n = parseInt(color.slice(1), 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${alpha})`;
}

/**
 * The cells whose centres a template may hold, cut to the rectangle in view: a template as large
 * as the world must cost no more than the cells on screen.
 */
export function templateCellRange(mark: ReadonlyMark, view: WorldRect): { c0: number; c1: number; r0: number; r1: number } {
  const { len } = templateVector(mark);
  const x = coord(mark.x);
  const y = coord(mark.y);
  const ex = coord(mark.ex);
  const ey = coord(mark.ey);
  return {
    c0: Math.max(Math.floor((Math.min(x, ex) - len) / CELL_SIZE), Math.floor(view.x0 / CELL_SIZE)),
    c1: Math.min(Math.ceil((Math.max(x, ex) + len) / CELL_SIZE), Math.ceil(view.x1 / CELL_SIZE)),
    r0: Math.max(Math.floor((Math.min(y, ey) - len) / CELL_SIZE), Math.floor(view.y0 / CELL_SIZE)),
    r1: Math.min(Math.ceil((Math.max(y, ey) + len) / CELL_SIZE), Math.ceil(view.y1 / CELL_SIZE)),
  };
}

/** Stroke and template outlines, their dots, shadows and labels stay within this of the shape. */
const MARK_BOUNDS_PAD = 48;

/** The world rectangle that drawing these marks may touch. */
export function marksBounds(marks: readonly ReadonlyMark[]): WorldRect {
  const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  const add = (x: number, y: number, r: number) => {
    box.x0 = Math.min(box.x0, x - r);
    box.y0 = Math.min(box.y0, y - r);
    box.x1 = Math.max(box.x1, x + r);
    box.y1 = Math.max(box.y1, y + r);
  };
  for (const m of marks) {
    if (m.kind === 'draw') {
      const pts = Array.isArray(m.pts) ? m.pts : [];
      for (let i = 0; i + 1 < pts.length; i += 2) add(coord(pts[i]), coord(pts[i + 1]), MARK_BOUNDS_PAD);
    } else {
      const { len } = templateVector(m);
      // A cell whose centre lies in the template reaches half a cell beyond it.
      add(coord(m.x), coord(m.y), len + CELL_SIZE + MARK_BOUNDS_PAD);
    }
  }
  return box;
}

function strokeNear(mark: ReadonlyMark, p: Point, reach: number): boolean {
  const pts = Array.isArray(mark.pts) ? mark.pts : [];
  for (let i = 0; i + 3 < pts.length; i += 2) {
    if (pointSegmentDistance(p.x, p.y, pts[i], pts[i + 1], pts[i + 2], pts[i + 3]) < reach) return true;
  }
  return false;
}

export interface MarkHitContext {
  /** View zoom. */
  s: number;
  /** Notes are neither drawn nor hit in the players' view. */
  playerView: boolean;
  /** The hit test of a lasting effect zone, owned by the effects. */
  vfxHit?: (mark: ReadonlyMark, p: Point) => boolean;
}

/** The topmost mark under a point, whatever its layer. */
export function markAt<T extends ReadonlyMark>(marks: readonly T[], p: Point, hit: MarkHitContext): T | undefined {
  for (let i = marks.length - 1; i >= 0; i--) {
    const m = marks[i];
    if (!m || typeof m !== 'object') continue;
    if (m.kind === 'note') {
      if (!hit.playerView && Math.hypot(p.x - coord(m.x), p.y - coord(m.y)) <= 16 / Math.max(0.6, hit.s)) return m;
    } else if (m.kind === 'draw') {
      if (strokeNear(m, p, Math.max(10, 12 / hit.s))) return m;
    } else if (m.kind === 'vfx') {
      if (hit.vfxHit?.(m, p)) return m;
    } else if (templateContains(m, p.x, p.y)) {
      return m;
    }
  }
  return undefined;
}

function mixText(h: number, text: unknown): number {
  const t = typeof text === 'string' ? text : '';
  for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619);
  return Math.imul(h ^ t.length, 16777619);
}

/**
 * What the kept marks look like, as a hash over every field that drawing reads: any change of a
 * mark in place (a map carrying its marks, an undo, a received table) changes it, so a bitmap of
 * the marks is never shown stale. Coordinates count to 1/256 of a pixel, finer changes drawing
 * the same pixels; anything not a finite number counts as 0, as drawing reads it.
 */
export function marksSignature(marks: readonly ReadonlyMark[]): string {
  let h = 2166136261;
  for (const m of marks) {
    h = mixText(mixText(mixText(h, m.kind), m.color), m.layer);
    for (const n of [m.x, m.y, m.ex, m.ey]) h = Math.imul(h ^ ((Number(n) * 256) | 0), 16777619);
    const pts = Array.isArray(m.pts) ? m.pts : [];
    h = Math.imul(h ^ pts.length, 16777619);
    for (let i = 0; i < pts.length; i++) h = Math.imul(h ^ ((pts[i] * 256) | 0), 16777619);
  }
  return `${marks.length}:${h >>> 0}`;
}
