// The fog as the board shows it: a slate with drifting clouds, painted on a reduced-resolution
// screen canvas cut to the mask, then laid over the board.
import { AMBIENT_FRAME_MS, requestAmbientFrame, requestMotionFrame, takeAmbientRepaint } from '../core/board-frames';
import { CELL_SIZE, reducedMotion, ui } from '../core/state';
import { makeCloudTexture } from './cloudTexture';
import { context, fogState, newCanvas } from './fogCanvases';
import type { WorldRect } from '../common/mapGeometry';
import { visionSignals } from './signals';
import { lateModule } from '../core/late-modules';
import type { PixelRect, StretchPlacement } from './fogStretchJob';

const SCREEN_SCALE = 0.4;
const CLOUD_TILE_MIN_SIDE = 192;
const FOG_EDGE_PX = 2;
/**
 * During a pointer gesture the screen canvas is painted this many CSS pixels beyond each side of
 * the board, so that a pan moves the painted clouds instead of painting them on every frame.
 */
const GESTURE_SCREEN_MARGIN = 64;
/** During a gesture the clouds' drift is painted this often: a slow drift shows no difference. */
const GESTURE_DRIFT_FRAME_MS = 250;
const CLOUD_TEXTURE_SIZE = 256;
/**
 * The worker that stretches drifting clouds comes once the page has settled, so that the first
 * screen's bytes never wait for it; until then the page stretches them itself.
 */
const STRETCHER_AFTER_MS = 3000;

let stretcher: typeof import('./fogStretcher') | null = null;
const loadStretcher = lateModule(
  () => import('./fogStretcher'),
  (module) => (stretcher = module),
);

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

/** The screen canvas, the view position it was painted for, and where on it the fog lies. */
let screen: { canvas: HTMLCanvasElement; signature: string; time: number; x: number; y: number; part: PixelRect } | null = null;
/** The screen canvas stretched to device pixels, for the zoom of the board's transform `k`. */
interface Stretched {
  image: HTMLCanvasElement | ImageBitmap;
  k: number;
  x: number;
  y: number;
  /** The part of the bitmap that holds the clouds, from its top left corner. */
  w: number;
  h: number;
  /** The view position the clouds were painted for. */
  vx: number;
  vy: number;
  /**
   * The fog's opacity, laid into the bitmap: copied opaque, it blends several times faster than
   * under a global opacity.
   */
  opacity: number;
}

/**
 * The screen canvas as the board shows it, stretched once per paint; during a gesture a pan
 * between two paints only moves it.
 */
let stretched: Stretched | null = null;
/** The page's own stretching canvas, and how much of it its last stretch filled. */
let pageStretch: { canvas: HTMLCanvasElement; w: number; h: number } | null = null;
let cloudTextures: HTMLCanvasElement[] | null = null;
/**
 * Each cloud layer's texture drawn once at the size its tile takes on the screen canvas, for the
 * zoom it was made for: sampled near one to one, a pattern costs less than a shrunken one.
 */
let cloudTiles: { ks: number; tiles: (HTMLCanvasElement | null)[] } | null = null;

function cssScale(ctx: CanvasRenderingContext2D): number {
  const k = ctx.getTransform().a / ui.view.s;
  return Number.isFinite(k) && k > 0 ? k : 1;
}

export function drawFog(ctx: CanvasRenderingContext2D, time: number, opacity: number): void {
  const mask = fogState.fogCanvas;
  const bounds = fogState.fogBounds;
  if (!mask || !bounds) return;
  if (!reducedMotion) requestAmbientFrame();
  const k = cssScale(ctx);
  const cssW = ctx.canvas.width / k;
  const cssH = ctx.canvas.height / k;
  const margin = visionSignals.pointerGesture ? GESTURE_SCREEN_MARGIN : 0;
  const sw = Math.max(1, Math.ceil(SCREEN_SCALE * (cssW + 2 * margin)));
  const sh = Math.max(1, Math.ceil(SCREEN_SCALE * (cssH + 2 * margin)));
  if (!screen || screen.canvas.width !== sw || screen.canvas.height !== sh) {
    screen = { canvas: screen?.canvas ?? newCanvas(sw, sh), signature: '', time: 0, x: 0, y: 0, part: { x: 0, y: 0, w: 0, h: 0 } };
    screen.canvas.width = sw;
    screen.canvas.height = sh;
  }
  const { view } = ui;
  const signature = [view.s, fogState.lastFogBuildTime, margin].join(',');
  const dx = view.x - screen.x;
  const dy = view.y - screen.y;
  const placed = signature === screen.signature && Math.abs(dx) <= margin && Math.abs(dy) <= margin;
  // The clouds drift at the ambient rate, and at a lower one during a gesture: each repaint then
  // stretches them over the whole board again, which cost a pan more than the rest of its frames.
  // A drift that another ambient repaint already weighs on this frame waits for the next one.
  const drifted = !reducedMotion && time - screen.time >= (margin ? GESTURE_DRIFT_FRAME_MS : AMBIENT_FRAME_MS);
  const repaint = !placed || (drifted && takeAmbientRepaint(time));
  if (!placed) takeAmbientRepaint(time);
  else if (drifted && !repaint) requestMotionFrame();
  if (repaint) {
    const part = paintScreen(screen.canvas, mask, bounds, time, margin * SCREEN_SCALE);
    Object.assign(screen, { signature, time, x: view.x, y: view.y, part });
  }
  ctx.save();
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = 1;
  // Only the part the fog covers: beyond it the screen canvas is clear. The clouds are stretched
  // to device pixels once per paint and copied straight between paints: stretching them over the
  // whole board at every frame cost a software-drawn frame as much as everything else on it.
  const { part } = screen;
  if (part.w > 0 && part.h > 0) {
    const kept = stretched?.k === k && stretched.opacity === opacity;
    if (repaint || !kept) stretchClouds(screen.canvas, part, k, margin, opacity, repaint && placed && kept);
    const shown = stretched!;
    // Whole device pixels: the stretched clouds are copied straight, not filtered again.
    const left = shown.x + Math.round(k * (view.x - shown.vx));
    const top = shown.y + Math.round(k * (view.y - shown.vy));
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(shown.image, 0, 0, shown.w, shown.h, left, top, shown.w, shown.h);
  }
  ctx.restore();
}

/**
 * The part of the screen canvas the fog covers, stretched to device pixels as it lay on the board
 * when it was painted (its top left corner `margin` CSS pixels beyond the board's), into a bitmap
 * of whole device pixels whose corner lies at (`x`, `y`) on the board. Clouds that only drifted
 * may be stretched by the worker and shown when they come back.
 */
function stretchClouds(source: HTMLCanvasElement, part: PixelRect, k: number, margin: number, opacity: number, drifted: boolean): void {
  const f = 1 / SCREEN_SCALE;
  const x = Math.floor(k * (part.x * f - margin));
  const y = Math.floor(k * (part.y * f - margin));
  const w = Math.max(1, Math.ceil(k * ((part.x + part.w) * f - margin)) - x);
  const h = Math.max(1, Math.ceil(k * ((part.y + part.h) * f - margin)) - y);
  // The bitmap is sized for the whole screen canvas and keeps its size while the fog's part of it
  // moves with a pan: made anew at each paint, its memory cost the frame more than the rest.
  const width = Math.ceil(k * source.width * f) + 2;
  const height = Math.ceil(k * source.height * f) + 2;
  const placement: StretchPlacement = { part, f, k, tx: -k * margin - x, ty: -k * margin - y, width, height, opacity };
  const at = { k, x, y, w, h, vx: screen?.x ?? 0, vy: screen?.y ?? 0, opacity };
  const late = (bitmap: ImageBitmap) => {
    showStretched({ image: bitmap, ...at });
    requestMotionFrame();
  };
  if (drifted && !stretcher && performance.now() >= STRETCHER_AFTER_MS) loadStretcher().catch(() => undefined);
  if (drifted && stretcher?.stretchAway(source, placement, late)) return;
  stretcher?.forgetStretch();
  showStretched({ image: stretchHere(source, placement, w, h), ...at });
}

function showStretched(next: Stretched): void {
  // A bitmap from the worker is given back at once; the page's own canvas is kept for the next.
  if (stretched && stretched.image !== next.image && 'close' in stretched.image) stretched.image.close();
  stretched = next;
}

/** Stretches the clouds on the page's own canvas, `w` × `h` of it filled. */
function stretchHere(source: HTMLCanvasElement, { part, f, k, tx, ty, width, height, opacity }: StretchPlacement, w: number, h: number): HTMLCanvasElement {
  const canvas = pageStretch?.canvas ?? newCanvas(1, 1);
  const c = context(canvas);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  } else if (pageStretch) {
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, pageStretch.w, pageStretch.h);
  }
  pageStretch = { canvas, w, h };
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = 'low';
  c.setTransform(k, 0, 0, k, tx, ty);
  c.globalAlpha = opacity;
  c.drawImage(source, part.x, part.y, part.w, part.h, part.x * f, part.y * f, part.w * f, part.h * f);
  c.globalAlpha = 1;
  return canvas;
}

function positiveModulo(value: number, period: number): number {
  return ((value % period) + period) % period;
}

/**
 * A layer's texture as one tile of whole periods of `period` pixels, wrapped at its edges as the
 * texture repeats, at least `CLOUD_TILE_MIN_SIDE` across so that a far zoom lays few tiles.
 */
function cloudTile(texture: CanvasImageSource, period: number): HTMLCanvasElement | null {
  const periods = Math.ceil(CLOUD_TILE_MIN_SIDE / period);
  const tile = newCanvas(period * periods, period * periods);
  const t = tile.getContext('2d');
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
 * Paints the fog's screen canvas: the slate and its drifting clouds, laid opaque, then cut to the
 * mask's alpha. The board's corner is `inset` screen pixels in from the canvas's own.
 */
function paintScreen(canvas: HTMLCanvasElement, mask: HTMLCanvasElement, bounds: WorldRect, time: number, inset: number): PixelRect {
  const s = context(canvas);
  const { view } = ui;
  const w = canvas.width;
  const h = canvas.height;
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

  cloudTextures ??= CLOUD_TEXTURES.map(([seed, rgb, low, high]) => makeCloudTexture(seed, CLOUD_TEXTURE_SIZE, rgb, low, high));
  const textures = cloudTextures;
  const periodOf = (layer: (typeof CLOUD_LAYERS)[number]) => Math.max(1, Math.round(layer.S * ks));
  if (cloudTiles?.ks !== ks) {
    cloudTiles = { ks, tiles: CLOUD_LAYERS.map((layer) => cloudTile(textures[layer.tex], periodOf(layer))) };
  }
  const seconds = reducedMotion ? 0 : time / 1000;
  const q = 0.5 + 0.5 * Math.sin(0.35 * seconds);
  // Over an opaque slate, plain source-over gives the colours that source-atop over the masked
  // slate gave, and blends far faster in software. Each layer is laid tile by tile: a repeating
  // pattern samples every pixel through the general image path, several times slower in software
  // than copying the tile, sub-pixel offset included.
  CLOUD_LAYERS.forEach((layer, i) => {
    const tile = cloudTiles?.tiles[i];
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
