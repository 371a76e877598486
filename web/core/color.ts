// Colour reading shared by the board, the panels and the effects: peers and files may send any
// CSS-ish colour text, and every reader must still produce a valid colour.

export type Rgb = [number, number, number];

const DEFAULT_RGB: Rgb = [214, 176, 102];

/** "#abc", "#aabbcc", or the first three runs of digits in the text; the gold default otherwise. */
export function parseColor(text: unknown): Rgb {
  const value = typeof text === 'string' ? text.trim() : '';
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(value);
  if (hex) {
    const digits = hex[1].length === 3 ? [...hex[1]].map((d) => d + d).join('') : hex[1];
    return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as Rgb;
  }
  const runs = value.match(/\d+/g);
  if (runs && runs.length >= 3) return runs.slice(0, 3).map((r) => Math.min(255, Number(r))) as Rgb;
  return [...DEFAULT_RGB];
}

/** The colour with `delta` added to each channel, clamped, in the functional rgb form. */
export function shadeColor(color: string, delta: number): string {
  const [r, g, b] = parseColor(color).map((c) => Math.max(0, Math.min(255, c + delta)));
  return `rgb(${r},${g},${b})`;
}

/** A "#rrggbb" colour from a peer, or the fallback when it is anything else. */
export function safeHexColor(color: unknown, fallback: string): string {
  return typeof color === 'string' && /^#[0-9a-f]{6}$/i.test(color) ? color : fallback;
}
