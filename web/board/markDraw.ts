// Drawing of the marks in world pixels: templates, strokes, notes, the ruler and the parchment label.
import { CELL_SIZE } from '../core/state';
import { coord, hexToRgba, rulerText, templateCellRange, templateContains, templateLabel, templateVector, type Point, type ReadonlyMark, type WorldRect } from './markGeometry';

const LABEL_FONT = "600 15px 'EB Garamond', Georgia, serif";
const NOTE_FONT = "italic 15px 'EB Garamond', Georgia, serif";
const PARCHMENT = 'rgba(236,220,184,.95)';
const INK_BROWN = '#5a3d13';
const INK_DARK = '#2b1c10';
const RULER_GOLD = '#f3dc9c';

/** What the drawing of a mark depends on besides the mark. */
export interface MarkScene {
  /** View zoom. */
  s: number;
  grid: boolean;
  /** The world rectangle in view: cells outside it are never filled. */
  view: WorldRect;
}

export function drawLabelBox(ctx: CanvasRenderingContext2D, text: string, x: number, y: number): void {
  ctx.save();
  ctx.font = LABEL_FONT;
  const w = ctx.measureText(text).width + 14;
  ctx.fillStyle = PARCHMENT;
  ctx.fillRect(x - w / 2, y - 11, w, 22);
  ctx.strokeStyle = INK_BROWN;
  ctx.lineWidth = 1;
  ctx.setLineDash([]);
  ctx.strokeRect(x - w / 2 + 0.5, y - 10.5, w - 1, 21);
  ctx.fillStyle = INK_DARK;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, x, y + 1);
  ctx.restore();
}

export function traceTemplate(ctx: CanvasRenderingContext2D, mark: ReadonlyMark): void {
  const { len, ux, uy } = templateVector(mark);
  const x = coord(mark.x);
  const y = coord(mark.y);
  const nx = -uy;
  const ny = ux;
  ctx.beginPath();
  if (mark.kind === 'circle') {
    ctx.arc(x, y, len, 0, Math.PI * 2);
  } else if (mark.kind === 'cone') {
    const fx = x + len * ux;
    const fy = y + len * uy;
    ctx.moveTo(x, y);
    ctx.lineTo(fx + (len / 2) * nx, fy + (len / 2) * ny);
    ctx.lineTo(fx - (len / 2) * nx, fy - (len / 2) * ny);
    ctx.closePath();
  } else {
    const half = CELL_SIZE / 2;
    const ex = x + len * ux;
    const ey = y + len * uy;
    ctx.moveTo(x + half * nx, y + half * ny);
    ctx.lineTo(ex + half * nx, ey + half * ny);
    ctx.lineTo(ex - half * nx, ey - half * ny);
    ctx.lineTo(x - half * nx, y - half * ny);
    ctx.closePath();
  }
}

/** The covered cells of one template go into one path, filled once. */
function fillTemplateCells(ctx: CanvasRenderingContext2D, mark: ReadonlyMark, view: WorldRect): void {
  const { c0, c1, r0, r1 } = templateCellRange(mark, view);
  ctx.beginPath();
  for (let c = c0; c < c1; c++) {
    const cx = (c + 0.5) * CELL_SIZE;
    for (let r = r0; r < r1; r++) {
      if (templateContains(mark, cx, (r + 0.5) * CELL_SIZE)) ctx.rect(c * CELL_SIZE + 1, r * CELL_SIZE + 1, CELL_SIZE - 2, CELL_SIZE - 2);
    }
  }
  ctx.fillStyle = hexToRgba(mark.color, 0.22);
  ctx.fill();
}

export function drawTemplate(ctx: CanvasRenderingContext2D, mark: ReadonlyMark, inProgress: boolean, scene: MarkScene): void {
  const { len } = templateVector(mark);
  if (!(len >= 2)) return;
  ctx.save();
  if (scene.grid) fillTemplateCells(ctx, mark, scene.view);
  traceTemplate(ctx, mark);
  ctx.fillStyle = hexToRgba(mark.color, 0.18);
  ctx.fill();
  ctx.strokeStyle = hexToRgba(mark.color, 0.95);
  ctx.lineWidth = 2.5 / Math.min(1, scene.s);
  ctx.setLineDash(inProgress ? [10, 6] : []);
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.beginPath();
  ctx.arc(coord(mark.x), coord(mark.y), 4, 0, Math.PI * 2);
  ctx.fillStyle = hexToRgba(mark.color, 1);
  ctx.fill();
  if (inProgress) drawLabelBox(ctx, templateLabel(mark), coord(mark.ex), coord(mark.ey) - 22);
  ctx.restore();
}

export function drawStroke(ctx: CanvasRenderingContext2D, mark: ReadonlyMark): void {
  const pts = Array.isArray(mark.pts) ? mark.pts : [];
  if (pts.length < 4) return;
  ctx.save();
  ctx.beginPath();
  ctx.moveTo(pts[0], pts[1]);
  for (let i = 2; i + 1 < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
  ctx.strokeStyle = hexToRgba(mark.color, 1);
  ctx.lineWidth = 4;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.shadowColor = 'rgba(0,0,0,.6)';
  ctx.shadowBlur = 4;
  ctx.stroke();
  ctx.restore();
}

/** The scale of a note's drawing: a note keeps its size on screen down to a zoom of 0.6, and shrinks with the board below it. */
export function noteScale(s: number): number {
  return 1 / Math.max(0.6, s);
}

export function noteText(mark: ReadonlyMark): string {
  return typeof mark.text === 'string' ? mark.text : '';
}

/** The width of a note's label box, in the note's own pixels. */
export function noteLabelWidth(ctx: CanvasRenderingContext2D, text: string): number {
  ctx.font = NOTE_FONT;
  return Math.min(260, ctx.measureText(text).width + 16);
}

/** The rectangle that a note's pin, shadow and label box stay within, around its point in its own pixels. */
export function noteExtent(labelWidth: number): { x0: number; y0: number; x1: number; y1: number } {
  return { x0: -12, y0: -14, x1: labelWidth ? 17 + labelWidth : 14, y1: 15 };
}

export function drawNote(ctx: CanvasRenderingContext2D, mark: ReadonlyMark, s: number): void {
  ctx.save();
  ctx.translate(coord(mark.x), coord(mark.y));
  const k = noteScale(s);
  ctx.scale(k, k);
  ctx.fillStyle = 'rgba(0,0,0,.5)';
  ctx.beginPath();
  ctx.arc(2, 3, 11, 0, Math.PI * 2);
  ctx.fill();
  const pin = ctx.createRadialGradient(-3, -3, 1, 0, 0, 11);
  pin.addColorStop(0, '#c0473a');
  pin.addColorStop(1, '#5a110c');
  ctx.fillStyle = pin;
  ctx.beginPath();
  ctx.arc(0, 0, 11, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = '#e7c77c';
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.arc(0, 0, 7, 0, Math.PI * 2);
  ctx.stroke();
  const text = noteText(mark);
  if (text) {
    const n = noteLabelWidth(ctx, text);
    ctx.fillStyle = 'rgba(236,220,184,.96)';
    ctx.fillRect(16, -13, n, 26);
    ctx.strokeStyle = INK_BROWN;
    ctx.lineWidth = 1;
    ctx.strokeRect(16, -13, n, 26);
    ctx.fillStyle = INK_DARK;
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'left';
    ctx.fillText(text, 24, 1, n - 16);
  }
  ctx.restore();
}

export function drawRuler(ctx: CanvasRenderingContext2D, a: Point, b: Point, scene: MarkScene): void {
  const s = scene.s;
  ctx.save();
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(a.x, a.y);
  ctx.lineTo(b.x, b.y);
  ctx.strokeStyle = 'rgba(0,0,0,.6)';
  ctx.lineWidth = 6 / s;
  ctx.stroke();
  ctx.strokeStyle = RULER_GOLD;
  ctx.lineWidth = 2.5 / s;
  ctx.setLineDash([10 / s, 6 / s]);
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.fillStyle = RULER_GOLD;
  for (const p of [a, b]) {
    ctx.beginPath();
    ctx.arc(p.x, p.y, 5 / s, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.translate(b.x, b.y - 26 / s);
  ctx.scale(1 / s, 1 / s);
  drawLabelBox(ctx, rulerText(a, b, scene.grid), 0, 0);
  ctx.restore();
}
