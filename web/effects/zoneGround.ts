// The ground of an area that has stopped growing (its glow, outline and still pattern) kept as
// device bitmaps: a settled lasting zone's for minutes, a grown one-shot's while it fades. The
// ground changes only with the view, while filling its gradient and stroking its pattern inside
// its clip at every frame costs a good share of a frame in software drawing.
import { effectBox } from './effectGeometry';
import type { EffectInstance } from './effectInstance';
import { isPlainScale } from './sizedSprites';

interface Ground {
  key: string;
  /** Device position of the bitmaps' corner. */
  x0: number;
  y0: number;
  glow: HTMLCanvasElement;
  /** None where the glow paints over: the lines then lie in the glow's own bitmap. */
  lines: HTMLCanvasElement | null;
}

/** A ground over more device pixels than this is drawn at every frame: a bitmap so large costs more than it saves. */
const MAX_GROUND_PIXELS = 4_000_000;

const grounds = new WeakMap<EffectInstance, Ground>();

/**
 * Bitmaps of areas gone, for the next ones: a one-shot lives for two seconds, and the browser
 * takes longer to set up a canvas than to paint a ground on one.
 */
const spareCanvases: HTMLCanvasElement[] = [];
const MAX_SPARE_CANVASES = 12;
/** A spare canvas holding more pixels than this gives them back. */
const MAX_SPARE_PIXELS = 1_000_000;

function canvasForGround(): HTMLCanvasElement {
  return spareCanvases.pop() ?? document.createElement('canvas');
}

function spare(canvas: HTMLCanvasElement | null): void {
  if (!canvas || spareCanvases.length >= MAX_SPARE_CANVASES) return;
  if (canvas.width * canvas.height > MAX_SPARE_PIXELS) canvas.width = canvas.height = 0;
  spareCanvases.push(canvas);
}

/** Hands the bitmaps of an area that is no longer drawn to the next ones. */
export function releaseGround(inst: EffectInstance): void {
  const ground = grounds.get(inst);
  if (!ground) return;
  grounds.delete(inst);
  spare(ground.glow);
  spare(ground.lines);
}

function paintInto(canvas: HTMLCanvasElement, w: number, h: number, m: DOMMatrix, x0: number, y0: number, paints: readonly ((c: CanvasRenderingContext2D) => void)[]): void {
  canvas.width = w;
  canvas.height = h;
  const c = canvas.getContext('2d')!;
  for (const paint of paints) {
    c.save();
    // Whole-pixel offset: the bitmap holds exactly the pixels the board would have drawn.
    c.setTransform(m.a, 0, 0, m.d, m.e - x0, m.f - y0);
    paint(c);
    c.restore();
  }
}

/**
 * Draws the area's ground from its bitmaps, painting them first when the view or the look (what
 * the painters draw, named by the caller) changed: `glow` copied under `glowComposite`, then
 * `lines` (if any) painted over, both under the context's opacity. A glow that paints over takes the
 * lines into its own bitmap: painting over is associative, and software drawing pays for every
 * pixel of a copy, even a blank one. Answers false, having drawn nothing, where a bitmap cannot
 * stand for the drawing (a turned view, a ground too large).
 */
export function drawSettledGround(
  ctx: CanvasRenderingContext2D,
  inst: EffectInstance,
  glowComposite: GlobalCompositeOperation,
  paintGlow: (c: CanvasRenderingContext2D) => void,
  paintLines: ((c: CanvasRenderingContext2D) => void) | null,
  look = '',
): boolean {
  const m = ctx.getTransform();
  if (!isPlainScale(m)) return false;
  // The area has grown, and its ground is clipped to its outline: a bitmap beyond it would
  // be copied blank at every frame. One pixel more holds the clip's soft edge.
  const box = effectBox(inst.v, 1);
  const x0 = Math.max(0, Math.floor(m.a * box.x0 + m.e) - 1);
  const y0 = Math.max(0, Math.floor(m.d * box.y0 + m.f) - 1);
  const x1 = Math.min(ctx.canvas.width, Math.ceil(m.a * box.x1 + m.e) + 1);
  const y1 = Math.min(ctx.canvas.height, Math.ceil(m.d * box.y1 + m.f) + 1);
  if (x1 <= x0 || y1 <= y0) return true;
  const w = x1 - x0;
  const h = y1 - y0;
  if (w * h > MAX_GROUND_PIXELS) return false;
  const key = `${look}|${m.a}|${m.e}|${m.f}|${x0}|${y0}|${w}|${h}`;
  const merged = glowComposite === 'source-over';
  let ground = grounds.get(inst);
  if (!ground || ground.key !== key) {
    const glow = ground?.glow ?? canvasForGround();
    const lines = merged || !paintLines ? null : (ground?.lines ?? canvasForGround());
    if (!lines) spare(ground?.lines ?? null);
    ground = { key, x0, y0, glow, lines };
    paintInto(glow, w, h, m, x0, y0, lines || !paintLines ? [paintGlow] : [paintGlow, paintLines]);
    if (lines && paintLines) paintInto(lines, w, h, m, x0, y0, [paintLines]);
    grounds.set(inst, ground);
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = glowComposite;
  ctx.drawImage(ground.glow, x0, y0);
  ctx.globalCompositeOperation = 'source-over';
  if (ground.lines) ctx.drawImage(ground.lines, x0, y0);
  ctx.setTransform(m.a, m.b, m.c, m.d, m.e, m.f);
  return true;
}
