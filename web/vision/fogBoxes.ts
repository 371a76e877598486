// Rectangles of fog pixels: where a change reaches on the fog's canvases, so that only there is
// drawn again.
import type { WorldRect } from '../common/mapGeometry';

/** [x0, y0, x1, y1] in fog pixels; empty when x0 ≥ x1 or y0 ≥ y1. */
export type Box = [number, number, number, number];
export const EMPTY_BOX: Box = [0, 0, 0, 0];

/** The fog-pixel box of a world rectangle, grown by 2 px for anti-aliasing and kept on the canvas. */
export function fogBox(x0: number, y0: number, x1: number, y1: number, rect: WorldRect, scale: number, w: number, h: number): Box {
  return clampBox(
    [Math.floor((x0 - rect.X) * scale) - 2, Math.floor((y0 - rect.Y) * scale) - 2, Math.ceil((x1 - rect.X) * scale) + 2, Math.ceil((y1 - rect.Y) * scale) + 2],
    w,
    h,
  );
}

export function clampBox([x0, y0, x1, y1]: Box, w: number, h: number): Box {
  const box: Box = [Math.max(0, x0), Math.max(0, y0), Math.min(w, x1), Math.min(h, y1)];
  return box[0] < box[2] && box[1] < box[3] ? box : EMPTY_BOX;
}

export function isEmpty(b: Box): boolean {
  return b[0] >= b[2] || b[1] >= b[3];
}

export function overlaps(a: Box, b: Box): boolean {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

export function intersectBox(a: Box, b: Box): Box {
  const box: Box = [Math.max(a[0], b[0]), Math.max(a[1], b[1]), Math.min(a[2], b[2]), Math.min(a[3], b[3])];
  return isEmpty(box) ? EMPTY_BOX : box;
}

export function unionBox(a: Box, b: Box): Box {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
}

export function area(b: Box): number {
  return isEmpty(b) ? 0 : (b[2] - b[0]) * (b[3] - b[1]);
}

/**
 * Drops empty boxes and merges two boxes when their union is hardly larger than what they cover
 * together. Boxes left overlapping are each redrawn whole, which gives the same pixels, where
 * cutting them apart would let the cuts show along the walls they cross.
 */
export function mergeBoxes(boxes: Box[]): Box[] {
  const out: Box[] = [];
  for (let box of boxes) {
    if (isEmpty(box)) continue;
    for (let i = 0; i < out.length; ) {
      const union = unionBox(out[i], box);
      if (area(union) <= 1.1 * (area(out[i]) + area(box) - area(intersectBox(out[i], box)))) {
        box = union;
        out.splice(i, 1);
        i = 0;
      } else i++;
    }
    out.push(box);
  }
  return out;
}

export function drawBox(ctx: CanvasRenderingContext2D, source: HTMLCanvasElement, [x0, y0, x1, y1]: Box): void {
  if (x0 < x1 && y0 < y1) ctx.drawImage(source, x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
}
