// The numbers behind the glass the board paints under its widgets: pure, so that the rules are testable.

/** A blur and the filter functions that follow it, as a widget's `backdrop-filter` declares them. */
export interface GlassFilter {
  /** CSS pixels. */
  blur: number;
  /** The rest of the chain, as a canvas filter string ('' for none). */
  rest: string;
}

/** Reads a computed `backdrop-filter` that starts with a blur; null for any other. */
export function parseGlassFilter(value: string): GlassFilter | null {
  const match = /^blur\(\s*([\d.]+)px\s*\)\s*(.*)$/.exec(value.trim());
  if (!match) return null;
  const blur = Number(match[1]);
  return Number.isFinite(blur) && blur > 0 ? { blur, rest: match[2].trim() } : null;
}

/** The alpha of a computed colour: `rgba(…, a)`, `color(srgb … / a)` or an opaque one. */
export function colourAlpha(value: string): number {
  const match = /(?:,|\/)\s*([\d.]+)(%?)\s*\)\s*$/.exec(value);
  if (!match) return value.trim() === 'transparent' ? 0 : 1;
  const alpha = Number(match[1]) / (match[2] ? 100 : 1);
  return Number.isFinite(alpha) ? Math.min(1, Math.max(0, alpha)) : 1;
}

/**
 * How opaque the painted blur must be under a widget drawn at `opacity` with a background of
 * alpha `background`, so that the page looks as with the browser's blur: there the widget's
 * opacity fades its blurred backdrop with it, here the blur lies under the faded widget.
 * Solving `o·(1 − b)` blur seen through `1 − o·b` gives `o·(1 − b) / (1 − o·b)`.
 */
export function glassAlpha(opacity: number, background: number): number {
  const seen = 1 - opacity * background;
  return seen <= 1e-6 ? 0 : (opacity * (1 - background)) / seen;
}

/**
 * The blur left to apply at a resolution divided by `scale` for a total blur of `sigma` device
 * pixels: averaging the blocks and stretching them back (a box, then a tent of `scale` pixels)
 * blur a little on their own.
 */
export function reducedBlur(sigma: number, scale: number): number {
  const own = (scale * scale - 1) / 12 + (scale * scale) / 6;
  return Math.sqrt(Math.max(0, sigma * sigma - own)) / scale;
}
