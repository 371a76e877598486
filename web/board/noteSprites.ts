// Each note drawn once into a small bitmap, then copied into every frame. A note's radial pin
// and its italic label cost the software-rasterised board far more than a copy of their few
// pixels. The bitmap sits on the canvas's pixel grid and holds the note's fraction of a pixel
// (to a sixteenth), so that the copy lands at a whole-pixel offset and shows the pixels that
// drawing the note would.
import { coord, type ReadonlyMark } from './markGeometry';
import { drawNote, noteExtent, noteLabelWidth, noteScale, noteText } from './markDraw';

interface NoteSprite {
  canvas: HTMLCanvasElement;
  key: string;
  /** The device pixel of the canvas under the bitmap's top left corner, the note's fraction taken out. */
  x: number;
  y: number;
  /** Where on the canvas the note's point lay when the bitmap was drawn. */
  px: number;
  py: number;
}

/** Antialiased edges reach this far past a note's shapes, in device pixels. */
const EDGE_PX = 2;

/** A note's place within a pixel is kept to this many steps across. */
const SUBPIXEL_STEPS = 16;

const sprites = new WeakMap<ReadonlyMark, NoteSprite>();

/** Draws a note of the board under the board's world transform, at zoom `s`. */
export function drawNoteSprite(ctx: CanvasRenderingContext2D, mark: ReadonlyMark, s: number): void {
  const m = ctx.getTransform();
  const x = coord(mark.x);
  const y = coord(mark.y);
  const px = m.a * x + m.c * y + m.e;
  const py = m.b * x + m.d * y + m.f;
  // In steps, so that a pan by whole pixels, summed in floating point, keeps the bitmap.
  const fx = Math.round((px - Math.floor(px)) * SUBPIXEL_STEPS);
  const fy = Math.round((py - Math.floor(py)) * SUBPIXEL_STEPS);
  const text = noteText(mark);
  // Fonts count too: a label measured before its face loaded is drawn again once it has.
  const key = `${text}|${s}|${m.a}|${m.b}|${m.c}|${m.d}|${fx}|${fy}|${document.fonts?.status}`;
  let sprite = sprites.get(mark);
  if (!sprite || sprite.key !== key) sprite = drawSprite(ctx, mark, s, m, px, py, key);
  if (!sprite) {
    drawNote(ctx, mark, s);
    return;
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(sprite.canvas, sprite.x + Math.round(px - sprite.px), sprite.y + Math.round(py - sprite.py));
  ctx.restore();
}

/** Draws the note's bitmap, for a board transform without rotation (a zoom and a pan). */
function drawSprite(ctx: CanvasRenderingContext2D, mark: ReadonlyMark, s: number, m: DOMMatrix, px: number, py: number, key: string): NoteSprite | undefined {
  const text = noteText(mark);
  ctx.save();
  const box = noteExtent(text ? noteLabelWidth(ctx, text) : 0);
  ctx.restore();
  const kx = m.a * noteScale(s);
  const ky = m.d * noteScale(s);
  const x0 = Math.floor(px + box.x0 * kx) - EDGE_PX;
  const y0 = Math.floor(py + box.y0 * ky) - EDGE_PX;
  const width = Math.ceil(px + box.x1 * kx) + EDGE_PX - x0;
  const height = Math.ceil(py + box.y1 * ky) + EDGE_PX - y0;
  // A note too far away for pixels to hold its place is drawn as it comes.
  if (!(width > 0 && height > 0)) return undefined;
  const canvas = sprites.get(mark)?.canvas ?? document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const target = canvas.getContext('2d');
  if (!target) return undefined;
  target.setTransform(m.a, m.b, m.c, m.d, m.e - x0, m.f - y0);
  drawNote(target, mark, s);
  const sprite = { canvas, key, x: x0, y: y0, px, py };
  sprites.set(mark, sprite);
  return sprite;
}
