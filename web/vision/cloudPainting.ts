// The fog's clouds, painted on the page or in the worker that takes their drift off the page:
// a slate with drifting cloud layers on a reduced-resolution screen canvas cut to the mask, and
// that canvas stretched to the board's device pixels. Nothing here reaches the page's state, so
// that both sides paint the very same pixels from what they are given.
import { CELL_SIZE } from '../model/board';
import type { WorldRect } from '../common/mapGeometry';
import { makeCloudTexture } from './cloudTexture';

export type Surface = HTMLCanvasElement | OffscreenCanvas;
export type Surface2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
export type MakeSurface = (width: number, height: number) => Surface;

/** The fog's screen canvas holds the board at this fraction of its CSS pixels. */
export const SCREEN_SCALE = 0.4;
const CLOUD_TILE_MIN_SIDE = 192;
const FOG_EDGE_PX = 2;
const CLOUD_TEXTURE_SIZE = 256;

const CLOUD_TEXTURES: [number, [number, number, number], number, number][] = [
  [3, [196, 204, 212], 0.38, 0.78],
  [11, [214, 220, 226], 0.42, 0.8],
  [23, [20, 24, 30], 0.45, 0.82],
];

/** texture index, tile side in world px, alpha from q, drift in world px per second. */
const CLOUD_LAYERS: { tex: number; S: number; alpha: (q: number) => number; vx: number; vy: number }[] = [
  { tex: 0, S: 11 * CELL_SIZE, alpha: (q) => 0.55 + 0.1 * q, vx: 14, vy: 5 },
  { tex: 1, S: 6 * CELL_SIZE, alpha: () => 0.38, vx: -22, vy: 9 },
  { tex: 2, S: 8.5 * CELL_SIZE, alpha: (q) => 0.4 - 0.1 * q, vx: 8, vy: -12 },
  { tex: 1, S: 16 * CELL_SIZE, alpha: () => 0.25, vx: -6, vy: -3 },
];

/** A rectangle of the fog's screen canvas, in its pixels. */
export interface PixelRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The view the clouds are painted for: the board's offset and zoom. */
export interface CloudView {
  x: number;
  y: number;
  s: number;
}

/**
 * What one side keeps between paints: its canvas maker, the cloud textures and each layer's tile
 * drawn once at the size it takes on the screen canvas, for the zoom it was made for: sampled near
 * one to one, a pattern costs less than a shrunken one.
 */
export interface CloudPainter {
  make: MakeSurface;
  textures: Surface[] | null;
  tiles: { ks: number; tiles: (Surface | null)[] } | null;
}

export function newCloudPainter(make: MakeSurface): CloudPainter {
  return { make, textures: null, tiles: null };
}

export function context2d(surface: Surface): Surface2D | null {
  return (surface as OffscreenCanvas).getContext('2d') as Surface2D | null;
}

function positiveModulo(value: number, period: number): number {
  return ((value % period) + period) % period;
}

/**
 * A layer's texture as one tile of whole periods of `period` pixels, wrapped at its edges as the
 * texture repeats, at least `CLOUD_TILE_MIN_SIDE` across so that a far zoom lays few tiles.
 */
function cloudTile(make: MakeSurface, texture: Surface, period: number): Surface | null {
  const periods = Math.ceil(CLOUD_TILE_MIN_SIDE / period);
  const tile = make(period * periods, period * periods);
  const t = context2d(tile);
  const pattern = t?.createPattern(texture, 'repeat');
  if (!t || !pattern) return null;
  t.imageSmoothingEnabled = true;
  t.imageSmoothingQuality = 'high';
  t.scale(period / CLOUD_TEXTURE_SIZE, period / CLOUD_TEXTURE_SIZE);
  t.fillStyle = pattern;
  t.fillRect(0, 0, CLOUD_TEXTURE_SIZE * periods, CLOUD_TEXTURE_SIZE * periods);
  return tile;
}

/**
 * Paints the fog's screen canvas: the slate and its clouds as they drifted by `seconds`, laid
 * opaque, then cut to the mask's alpha. The board's corner is `inset` screen pixels in from the
 * canvas's own. Answers the part of the canvas the fog covers.
 */
export function paintClouds(painter: CloudPainter, s: Surface2D, mask: CanvasImageSource, bounds: WorldRect, view: CloudView, seconds: number, inset: number): PixelRect {
  const w = s.canvas.width;
  const h = s.canvas.height;
  const ks = view.s * SCREEN_SCALE;
  const ox = view.x * SCREEN_SCALE + inset;
  const oy = view.y * SCREEN_SCALE + inset;
  s.save();
  s.setTransform(1, 0, 0, 1, 0, 0);
  s.globalCompositeOperation = 'source-over';
  // Bilinear: cubic sampling of the mask and of four cloud layers doubled the paint.
  s.imageSmoothingEnabled = true;
  s.imageSmoothingQuality = 'low';
  // The fog's bounds with a pixel to spare for the filtering; beyond them the mask clears all.
  const x0 = Math.max(0, Math.floor(ox + ks * bounds.X) - FOG_EDGE_PX);
  const y0 = Math.max(0, Math.floor(oy + ks * bounds.Y) - FOG_EDGE_PX);
  const x1 = Math.min(w, Math.ceil(ox + ks * (bounds.X + bounds.W)) + FOG_EDGE_PX);
  const y1 = Math.min(h, Math.ceil(oy + ks * (bounds.Y + bounds.H)) + FOG_EDGE_PX);
  const found = { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
  const part = Number.isFinite(found.w + found.h) ? found : { x: 0, y: 0, w, h };
  s.clearRect(0, 0, w, h);
  s.beginPath();
  s.rect(part.x, part.y, part.w, part.h);
  s.clip();
  const slate = s.createLinearGradient(inset, inset, w - inset, h - inset);
  slate.addColorStop(0, '#2c333b');
  slate.addColorStop(0.5, '#363d46');
  slate.addColorStop(1, '#272d34');
  s.fillStyle = slate;
  s.fillRect(0, 0, w, h);

  const { make } = painter;
  const textures = (painter.textures ??= CLOUD_TEXTURES.map(([seed, rgb, low, high]) => makeCloudTexture(make, seed, CLOUD_TEXTURE_SIZE, rgb, low, high)));
  const periodOf = (layer: (typeof CLOUD_LAYERS)[number]) => Math.max(1, Math.round(layer.S * ks));
  if (painter.tiles?.ks !== ks) {
    painter.tiles = { ks, tiles: CLOUD_LAYERS.map((layer) => cloudTile(make, textures[layer.tex], periodOf(layer))) };
  }
  const { tiles } = painter.tiles;
  const q = 0.5 + 0.5 * Math.sin(0.35 * seconds);
  // Over an opaque slate, plain source-over gives the colours that source-atop over the masked
  // slate gave, and blends far faster in software. Each layer is laid tile by tile: a repeating
  // pattern samples every pixel through the general image path, several times slower in software
  // than copying the tile, sub-pixel offset included.
  CLOUD_LAYERS.forEach((layer, i) => {
    const tile = tiles[i];
    if (!tile) return;
    const tw = tile.width;
    const th = tile.height;
    // The drift is counted in periods, so that it wraps round without a jump.
    const period = periodOf(layer);
    const x0 = positiveModulo(ox + (period * ((layer.vx * seconds) % layer.S)) / layer.S, tw) - tw;
    const y0 = positiveModulo(oy + (period * ((layer.vy * seconds) % layer.S)) / layer.S, th) - th;
    s.globalAlpha = layer.alpha(q);
    for (let y = y0; y < h; y += th) for (let x = x0; x < w; x += tw) s.drawImage(tile, x, y);
  });
  s.setTransform(ks, 0, 0, ks, ox, oy);
  s.globalAlpha = 1;
  // Everywhere, the mask included: where it does not reach, the canvas is cleared.
  s.globalCompositeOperation = 'destination-in';
  s.drawImage(mask, bounds.X, bounds.Y, bounds.W, bounds.H);
  s.restore();
  return part;
}

/**
 * How the clouds' part of the screen canvas lies on the stretched bitmap: scaled to CSS pixels,
 * then by the transform (`k`, 0, 0, `k`, `tx`, `ty`) onto a bitmap of `width` × `height`, under the
 * fog's `opacity`; its clouds fill `w` × `h` from its corner, which lies at (`x`, `y`) on the board
 * as the view stood when they were painted.
 */
export interface Stretch {
  part: PixelRect;
  k: number;
  tx: number;
  ty: number;
  width: number;
  height: number;
  opacity: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * Where the part of a screen canvas of `sourceWidth` × `sourceHeight` goes once stretched, its
 * top left corner `margin` CSS pixels beyond the board's, at `k` device pixels per CSS pixel. The
 * bitmap is sized for the whole screen canvas, so that it keeps its size while the fog's part of it
 * moves with a pan: made anew at each paint, its memory cost the frame more than the rest.
 */
export function placeStretch(part: PixelRect, sourceWidth: number, sourceHeight: number, k: number, margin: number, opacity: number): Stretch {
  const f = 1 / SCREEN_SCALE;
  const x = Math.floor(k * (part.x * f - margin));
  const y = Math.floor(k * (part.y * f - margin));
  const w = part.w > 0 && part.h > 0 ? Math.max(1, Math.ceil(k * ((part.x + part.w) * f - margin)) - x) : 0;
  const h = w > 0 ? Math.max(1, Math.ceil(k * ((part.y + part.h) * f - margin)) - y) : 0;
  const width = Math.ceil(k * sourceWidth * f) + 2;
  const height = Math.ceil(k * sourceHeight * f) + 2;
  return { part, k, tx: -k * margin - x, ty: -k * margin - y, width, height, opacity, x, y, w, h };
}

/** Stretches the part of `source` onto `target`, whose transform it leaves at the identity. */
export function stretchOnto(target: Surface2D, source: CanvasImageSource, { part, k, tx, ty, opacity }: Stretch): void {
  const f = 1 / SCREEN_SCALE;
  target.imageSmoothingEnabled = true;
  target.imageSmoothingQuality = 'low';
  target.setTransform(k, 0, 0, k, tx, ty);
  target.globalAlpha = opacity;
  target.drawImage(source, part.x, part.y, part.w, part.h, part.x * f, part.y * f, part.w * f, part.h * f);
  target.globalAlpha = 1;
  target.setTransform(1, 0, 0, 1, 0, 0);
}
