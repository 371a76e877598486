// Pure board geometry: token squares, hit tests, handles, snapping, copy names and the view maths.
import type { ReadonlyToken } from '../core/helpers';
import type { ViewTransform } from './view';
import { CELL_SIZE } from '../core/state';
import type { Door, LightSource, Wall } from '../vision/types';
import { pointSegmentDistance } from '../vision/lineOfSight';

export type Layer = 'tok' | 'decor' | 'gm';
export interface Point {
  x: number;
  y: number;
}
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const MIN_ZOOM = 0.15;
export const MAX_ZOOM = 4;
export const HANDLE_SIZE = 9;
/** How far the rotate knob stands above the token, in screen pixels. */
const KNOB_OFFSET = 26;
const FIT_MAX_ZOOM = 1.4;
const FIT_MARGIN = 0.92;
const ZOOM_STEP = 1.1;

export function layerOf(item: { layer?: unknown }): Layer {
  return item.layer === 'gm' || item.layer === 'decor' ? item.layer : 'tok';
}

export function tokenSquare(t: ReadonlyToken): Rect {
  const a = (Number(t.size) || 1) * CELL_SIZE;
  return { x: t.x * CELL_SIZE, y: t.y * CELL_SIZE, w: a, h: a };
}

/** Centre and disc radius of a token: size 1 gives r 25, size 2 r 57. */
export function tokenGeometry(t: ReadonlyToken): { a: number; cx: number; cy: number; r: number } {
  const sq = tokenSquare(t);
  const a = sq.w;
  return { a, cx: sq.x + a / 2, cy: sq.y + a / 2, r: Math.max(2, a / 2 - Math.min(7, a * 0.11)) };
}

export function isDown(t: ReadonlyToken): boolean {
  return t.hp <= 0 || !!t.dead;
}

/** The token's own opacity, clamped so a token never vanishes entirely. */
export function tokenOpacity(t: ReadonlyToken): number {
  const alpha = Number(t.alpha);
  if (t.alpha === undefined || t.alpha === null || !Number.isFinite(alpha)) return 1;
  return Math.min(1, Math.max(0.15, alpha));
}

/** Opacity of everything a token draws, with the layer, hidden, invisible and dead factors. */
export function drawOpacity(t: ReadonlyToken, activeLayer: Layer): number {
  let k = tokenOpacity(t);
  if (layerOf(t) === 'gm') k *= activeLayer === 'gm' ? 0.85 : 0.45;
  if (t.hidden) k *= 0.5;
  if (t.conds?.includes('invisible')) k *= 0.42;
  if (t.dead) k *= 0.8;
  return k;
}

export interface HitFilter {
  playerView: boolean;
  workingLayer: Layer;
}

export function isPickable(t: ReadonlyToken, filter: HitFilter): boolean {
  return !(t.hidden && filter.playerView) && layerOf(t) === filter.workingLayer;
}

/** Topmost first; left and top edges belong to the square, right and bottom do not. */
export function tokenAt<T extends ReadonlyToken>(tokens: readonly T[], p: Point, filter: HitFilter): T | undefined {
  for (let i = tokens.length - 1; i >= 0; i--) {
    const t = tokens[i];
    if (!isPickable(t, filter)) continue;
    const sq = tokenSquare(t);
    if (p.x >= sq.x && p.x < sq.x + sq.w && p.y >= sq.y && p.y < sq.y + sq.h) return t;
  }
  return undefined;
}

/** Tokens whose centre lies in the rectangle spanned by two corners, edges included. */
export function tokensInBox<T extends ReadonlyToken>(tokens: readonly T[], a: Point, b: Point, accept: (t: T) => boolean): T[] {
  const [x0, x1] = [Math.min(a.x, b.x), Math.max(a.x, b.x)];
  const [y0, y1] = [Math.min(a.y, b.y), Math.max(a.y, b.y)];
  return tokens.filter((t) => {
    const { cx, cy } = tokenGeometry(t);
    return cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1 && accept(t);
  });
}

export function handlePositions(t: ReadonlyToken, zoom: number): { resize: Point; knob: Point; top: Point } {
  const sq = tokenSquare(t);
  const top = { x: sq.x + sq.w / 2, y: sq.y };
  return { resize: { x: sq.x + sq.w, y: sq.y + sq.h }, knob: { x: top.x, y: top.y - KNOB_OFFSET / zoom }, top };
}

/** The resize corner is tested first, then the knob. */
export function handleAt(t: ReadonlyToken, p: Point, zoom: number): 'hsize' | 'hrot' | null {
  const { resize, knob } = handlePositions(t, zoom);
  const reach = (HANDLE_SIZE + 4) / zoom;
  if (Math.hypot(p.x - resize.x, p.y - resize.y) <= reach) return 'hsize';
  if (Math.hypot(p.x - knob.x, p.y - knob.y) <= reach) return 'hrot';
  return null;
}

/** With Ctrl, whole cells without upper limit (or half a cell); else steps of 0.05 from 0.2 to 15. */
export function sizeFromPointer(t: ReadonlyToken, p: Point, wholeCells: boolean): number {
  const s = Math.max(p.x - t.x * CELL_SIZE, p.y - t.y * CELL_SIZE) / CELL_SIZE;
  if (wholeCells) return s < 0.75 ? 0.5 : Math.max(1, Math.round(s));
  return Math.round(Math.min(15, Math.max(0.2, s)) * 20) / 20;
}

/** Pointing straight up is 0°; steps of 15° unless free. */
export function rotationFromPointer(t: ReadonlyToken, p: Point, free: boolean): number {
  const { cx, cy } = tokenGeometry(t);
  let angle = (Math.atan2(p.y - cy, p.x - cx) * 180) / Math.PI + 90;
  if (!free) angle = Math.round(angle / 15) * 15;
  return (((Math.round(angle) % 360) + 360) % 360);
}

/** Rounded to two decimals, with a decimal comma. */
export function formatDecimal(n: number): string {
  return String(Math.round(n * 100) / 100).replace('.', ',');
}

export function formatTokenSize(n: number): string {
  if (Number.isInteger(n)) return `${n} × ${n} case${n > 1 ? 's' : ''} · ${formatDecimal(n * 1.5)} m`;
  return `${formatDecimal(n * 1.5)} m · ${formatDecimal(n)} case${n >= 2 ? 's' : ''}`;
}

/** The next free numbered name over every name the table knows: Gobelin 3 with Gobelin 7 around gives Gobelin 8. */
export function nextCopyName(name: string, knownNames: Iterable<string>): string {
  const base = String(name ?? '').replace(/\s+\d+$/, '');
  let n = 1;
  const numbered = /^(.*?)\s+(\d+)$/;
  for (const other of knownNames) {
    if (other === base) continue;
    const m = numbered.exec(String(other ?? ''));
    if (m && m[1] === base) n = Math.max(n, Number(m[2]));
  }
  return `${base} ${n + 1}`;
}

/** The dragged token's cell: whole cells when snapping, else hundredths. */
export function dragCell(pointer: Point, offset: Point, snap: boolean): Point {
  const x = (pointer.x - offset.x) / CELL_SIZE;
  const y = (pointer.y - offset.y) / CELL_SIZE;
  return snap ? { x: Math.round(x), y: Math.round(y) } : { x: hundredths(x), y: hundredths(y) };
}

export function hundredths(n: number): number {
  return Math.round(n * 100) / 100;
}

/** The view that frames `m` in the free band between the columns, or null when nothing can be framed. */
export function fitViewTransform(canvas: { width: number; height: number }, m: Rect, insets: { l: number; r: number }): ViewTransform | null {
  if (!(canvas.width > 0 && canvas.height > 0 && m.w > 0 && m.h > 0)) return null;
  const fw = Math.max(200, canvas.width - insets.l - insets.r);
  const s = Math.min(fw / m.w, canvas.height / m.h, FIT_MAX_ZOOM) * FIT_MARGIN;
  if (!Number.isFinite(s) || s <= 0) return null;
  return { s, x: insets.l + (fw - m.w * s) / 2 - m.x * s, y: (canvas.height - m.h * s) / 2 - m.y * s };
}

export const DEFAULT_FRAME: Rect = { x: -8 * CELL_SIZE, y: -5 * CELL_SIZE, w: 16 * CELL_SIZE, h: 10 * CELL_SIZE };

/** One wheel step about (px, py); null when the wheel moved only sideways. */
export function zoomedView(view: ViewTransform, px: number, py: number, deltaY: number): ViewTransform | null {
  if (!deltaY || !Number.isFinite(deltaY)) return null;
  const target = deltaY < 0 ? view.s * ZOOM_STEP : view.s / ZOOM_STEP;
  const s = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, target));
  return { s, x: px - ((px - view.x) * s) / view.s, y: py - ((py - view.y) * s) / view.s };
}

interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** Segments are easier to hit when zoomed out: the reach never drops under 10 world pixels. */
function segmentAt<T extends Segment>(segments: readonly T[] | null, p: Point, zoom: number): T | undefined {
  const reach = Math.max(10, 12 / zoom);
  return (segments ?? []).find((d) => pointSegmentDistance(p.x, p.y, d.x1, d.y1, d.x2, d.y2) < reach);
}

/** The first door, in list order, whose segment lies within reach of the pointer at this zoom. */
export function doorAt<T extends Door>(doors: readonly T[] | null, p: Point, zoom: number): T | undefined {
  return segmentAt(doors, p, zoom);
}

export function wallAt<T extends Wall>(walls: readonly T[] | null, p: Point, zoom: number): T | undefined {
  return segmentAt(walls, p, zoom);
}

const LIGHT_REACH = 22;

/** The topmost light, searched from the end, within 22 world pixels of the point. */
export function lightAt<T extends LightSource>(lights: readonly T[] | null, p: Point): T | undefined {
  const list = lights ?? [];
  for (let i = list.length - 1; i >= 0; i--) {
    if (Math.hypot(p.x - list[i].x, p.y - list[i].y) < LIGHT_REACH) return list[i];
  }
  return undefined;
}
