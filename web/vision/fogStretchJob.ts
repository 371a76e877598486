// What the page and the fog's stretcher say to each other.

/** A rectangle of the fog's screen canvas, in its pixels. */
export interface PixelRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * How the clouds' part of the screen canvas lies on the stretched bitmap: scaled by `f` to CSS
 * pixels, then by the transform (`k`, 0, 0, `k`, `tx`, `ty`) onto a bitmap of `width` × `height`,
 * under the fog's `opacity`.
 */
export interface StretchPlacement {
  part: PixelRect;
  f: number;
  k: number;
  tx: number;
  ty: number;
  width: number;
  height: number;
  opacity: number;
}

/** The clouds' part, cut from the screen canvas, to stretch. */
export interface StretchRequest extends StretchPlacement {
  id: number;
  bitmap: ImageBitmap;
}

/** The stretched bitmap, or null where the stretcher has no 2D canvas. */
export interface StretchReply {
  id: number;
  bitmap: ImageBitmap | null;
}
