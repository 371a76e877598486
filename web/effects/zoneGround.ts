// The ground of a settled lasting zone (its glow, outline and still pattern) kept as device
// bitmaps. A zone stays for minutes and its ground changes only with the view, while filling its
// gradient and stroking its pattern at every frame costs a good share of a frame in software drawing.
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
 * Draws the zone's ground from its bitmaps, painting them first when the view changed: `glow`
 * copied under `glowComposite`, then `lines` painted over. A glow that paints over takes the
 * lines into its own bitmap: painting over is associative, and software drawing pays for every
 * pixel of a copy, even a blank one. Answers false, having drawn nothing, where a bitmap cannot
 * stand for the drawing (a turned view, a ground too large).
 */
export function drawSettledGround(
  ctx: CanvasRenderingContext2D,
  inst: EffectInstance,
  glowComposite: GlobalCompositeOperation,
  paintGlow: (c: CanvasRenderingContext2D) => void,
  paintLines: (c: CanvasRenderingContext2D) => void,
): boolean {
  const m = ctx.getTransform();
  if (!isPlainScale(m)) return false;
  // A settled zone has grown, and its ground is clipped to its outline: a bitmap beyond it would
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
  const key = `${m.a}|${m.e}|${m.f}|${x0}|${y0}|${w}|${h}`;
  const merged = glowComposite === 'source-over';
  let ground = grounds.get(inst);
  if (!ground || ground.key !== key) {
    const glow = ground?.glow ?? document.createElement('canvas');
    const lines = merged ? null : (ground?.lines ?? document.createElement('canvas'));
    ground = { key, x0, y0, glow, lines };
    paintInto(glow, w, h, m, x0, y0, lines ? [paintGlow] : [paintGlow, paintLines]);
    if (lines) paintInto(lines, w, h, m, x0, y0, [paintLines]);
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
