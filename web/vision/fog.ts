// The fog mask over the world rectangle, with the explored memory and the game master's cells,
// and its drawing as drifting clouds on a reduced-resolution screen canvas.
import type { Token } from '../characters/types';
import { routines } from '../core/routines';
import { CELL_SIZE, reducedMotion, state, ui } from '../core/state';
import { makeCloudTexture } from './cloudTexture';
import { fogSignature, getReveals, type FogReveal } from './fogReveals';
import { visibilityPolygon } from './lineOfSight';
import { worldBounds, type WorldRect } from './mapGeometry';
import { visionSignals } from './signals';

const FOG_MAX_SIDE = 1024;
const EXPLORED_CLEARING = 0.55;
const GESTURE_BUILD_INTERVAL_MS = 45;
const SCREEN_SCALE = 0.4;
const SCREEN_REDRAW_MS = 33;
const CLOUD_TEXTURE_SIZE = 256;
export const FOG_OPACITY = { editor: 0.5, playerView: 1, gm: 0.72 } as const;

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

/** [x0, y0, x1, y1] in fog pixels; empty when x0 ≥ x1 or y0 ≥ y1. */
type Box = [number, number, number, number];
const EMPTY_BOX: Box = [0, 0, 0, 0];

export const fogState: {
  fogCanvas: HTMLCanvasElement | null;
  exploredCanvas: HTMLCanvasElement | null;
  fogBounds: WorldRect | null;
  fogScale: number;
  lastFogBuildTime: number;
  lastFogSignature: string;
} = { fogCanvas: null, exploredCanvas: null, fogBounds: null, fogScale: 1, lastFogBuildTime: 0, lastFogSignature: '' };

let fogBaseCanvas: HTMLCanvasElement | null = null;
/** What is seen right now, drawn once and laid both into the explored memory and out of the mask. */
let seenCanvas: HTMLCanvasElement | null = null;
let revealedCellsCanvas: HTMLCanvasElement | null = null;
let revealedCellsKey = '';
/** Where the seen canvas holds something, from the last build. */
let seenBox: Box = EMPTY_BOX;
/** Set when the whole mask must be composed again, not only around what is seen. */
let composeAll = true;
let screen: { canvas: HTMLCanvasElement; signature: string; time: number } | null = null;
let cloudTextures: HTMLCanvasElement[] | null = null;

function newCanvas(w: number, h: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas;
}

function context(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2d context');
  return ctx;
}

function traceViewersSight(ctx: CanvasRenderingContext2D, viewers: readonly Token[]): void {
  ctx.beginPath();
  for (const t of viewers) {
    const size = t.size > 0 ? t.size : 1;
    const polygon = visibilityPolygon((t.x + size / 2) * CELL_SIZE, (t.y + size / 2) * CELL_SIZE);
    polygon.forEach(([, px, py], i) => (i ? ctx.lineTo(px, py) : ctx.moveTo(px, py)));
    ctx.closePath();
  }
}

export function drawReveal(ctx: CanvasRenderingContext2D, reveal: FogReveal, viewers: readonly Token[]): void {
  ctx.save();
  if (reveal.light) {
    traceViewersSight(ctx, viewers);
    ctx.clip('nonzero');
  }
  // The gradient is transparent beyond r, so filling the polygon inside the square is the same
  // as clipping to the polygon and filling the square; a rectangular clip costs next to nothing.
  ctx.beginPath();
  ctx.rect(reveal.x - reveal.r, reveal.y - reveal.r, 2 * reveal.r, 2 * reveal.r);
  ctx.clip();
  ctx.beginPath();
  visibilityPolygon(reveal.x, reveal.y).forEach(([, px, py], i) => (i ? ctx.lineTo(px, py) : ctx.moveTo(px, py)));
  ctx.closePath();
  const g = ctx.createRadialGradient(reveal.x, reveal.y, reveal.r * reveal.inner, reveal.x, reveal.y, reveal.r);
  g.addColorStop(0, 'rgba(0,0,0,1)');
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.fill();
  ctx.restore();
}

/** The fog-pixel rectangle that a reveal can touch: its square within its polygon's bounds. */
function revealBox(reveal: FogReveal, rect: WorldRect, scale: number, w: number, h: number): Box {
  let x0 = reveal.x - reveal.r;
  let y0 = reveal.y - reveal.r;
  let x1 = reveal.x + reveal.r;
  let y1 = reveal.y + reveal.r;
  let px0 = Infinity;
  let py0 = Infinity;
  let px1 = -Infinity;
  let py1 = -Infinity;
  for (const [, px, py] of visibilityPolygon(reveal.x, reveal.y)) {
    if (px < px0) px0 = px;
    if (px > px1) px1 = px;
    if (py < py0) py0 = py;
    if (py > py1) py1 = py;
  }
  x0 = Math.max(x0, px0);
  y0 = Math.max(y0, py0);
  x1 = Math.min(x1, px1);
  y1 = Math.min(y1, py1);
  return clampBox(
    [Math.floor((x0 - rect.X) * scale) - 2, Math.floor((y0 - rect.Y) * scale) - 2, Math.ceil((x1 - rect.X) * scale) + 2, Math.ceil((y1 - rect.Y) * scale) + 2],
    w,
    h,
  );
}

function clampBox([x0, y0, x1, y1]: Box, w: number, h: number): Box {
  const box: Box = [Math.max(0, x0), Math.max(0, y0), Math.min(w, x1), Math.min(h, y1)];
  return box[0] < box[2] && box[1] < box[3] ? box : EMPTY_BOX;
}

function unionBox(a: Box, b: Box): Box {
  if (a[0] >= a[2] || a[1] >= a[3]) return b;
  if (b[0] >= b[2] || b[1] >= b[3]) return a;
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
}

function drawBox(ctx: CanvasRenderingContext2D, source: HTMLCanvasElement, [x0, y0, x1, y1]: Box): void {
  if (x0 < x1 && y0 < y1) ctx.drawImage(source, x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
}

function drawRevealedCells(ctx: CanvasRenderingContext2D, keys: string[]): void {
  for (const key of keys) {
    const [c, r] = key.split(',').map(Number);
    if (!Number.isInteger(c) || !Number.isInteger(r)) continue;
    const cx = (c + 0.5) * CELL_SIZE;
    const cy = (r + 0.5) * CELL_SIZE;
    const g = ctx.createRadialGradient(cx, cy, 0.3 * CELL_SIZE, cx, cy, 1.05 * CELL_SIZE);
    g.addColorStop(0, 'rgba(0,0,0,1)');
    g.addColorStop(1, 'rgba(0,0,0,0)');
    ctx.fillStyle = g;
    ctx.fillRect(cx - 1.1 * CELL_SIZE, cy - 1.1 * CELL_SIZE, 2.2 * CELL_SIZE, 2.2 * CELL_SIZE);
  }
}

function buildFogUnguarded(rect: WorldRect): void {
  const fogScale = Math.min(1, FOG_MAX_SIDE / Math.max(rect.W, rect.H));
  const w = Math.ceil(rect.W * fogScale);
  const h = Math.ceil(rect.H * fogScale);
  const toFog = (ctx: CanvasRenderingContext2D) =>
    ctx.setTransform(fogScale, 0, 0, fogScale, -rect.X * fogScale, -rect.Y * fogScale);
  fogState.fogScale = fogScale;
  fogState.fogCanvas ??= newCanvas(w, h);
  const old = fogState.fogBounds;
  let explored = fogState.exploredCanvas;
  if (!explored || !old || old.X !== rect.X || old.Y !== rect.Y || explored.width !== w || explored.height !== h) {
    explored = fogState.exploredCanvas = newCanvas(w, h);
    routines.restoreExplorationSnapshot(rect, w, h);
    revealedCellsKey = '';
    composeAll = true;
  }
  fogState.fogBounds = { ...rect };
  const fog = fogState.fogCanvas;
  if (fog.width !== w || fog.height !== h) {
    fog.width = w;
    fog.height = h;
    composeAll = true;
  }
  if (!fogBaseCanvas || fogBaseCanvas.width !== w || fogBaseCanvas.height !== h) {
    fogBaseCanvas = newCanvas(w, h);
    const base = context(fogBaseCanvas);
    base.fillStyle = '#000';
    base.fillRect(0, 0, w, h);
  }
  if (!seenCanvas || seenCanvas.width !== w || seenCanvas.height !== h) {
    seenCanvas = newCanvas(w, h);
    seenBox = EMPTY_BOX;
    composeAll = true;
  }

  const { reveals, viewers } = getReveals();
  const seen = context(seenCanvas);
  seen.setTransform(1, 0, 0, 1, 0, 0);
  const previousSeen = seenBox;
  if (previousSeen[0] < previousSeen[2]) seen.clearRect(previousSeen[0], previousSeen[1], previousSeen[2] - previousSeen[0], previousSeen[3] - previousSeen[1]);
  seenBox = EMPTY_BOX;
  toFog(seen);
  for (const reveal of reveals) {
    seenBox = unionBox(seenBox, revealBox(reveal, rect, fogScale, w, h));
    drawReveal(seen, reveal, viewers);
  }
  seen.setTransform(1, 0, 0, 1, 0, 0);
  // The explored memory only grows, and only where something is seen now.
  drawBox(context(explored), seenCanvas, seenBox);
  routines.saveExplorationSnapshot();

  const cells = Object.keys(state.revealed ?? {});
  const cellsKey = `${cells.join(';')}|${w}x${h}|${rect.X},${rect.Y}`;
  if (cellsKey !== revealedCellsKey) {
    revealedCellsCanvas ??= newCanvas(w, h);
    revealedCellsCanvas.width = w;
    revealedCellsCanvas.height = h;
    const rc = context(revealedCellsCanvas);
    toFog(rc);
    drawRevealedCells(rc, cells);
    revealedCellsKey = cellsKey;
    composeAll = true;
  }

  // Outside what is seen now and what was seen last time, nothing of the mask can have changed.
  const box: Box = composeAll ? [0, 0, w, h] : unionBox(previousSeen, seenBox);
  composeAll = false;
  if (box[0] < box[2] && box[1] < box[3]) {
    const f = context(fog);
    f.save();
    f.setTransform(1, 0, 0, 1, 0, 0);
    // "copy" would clear the whole canvas outside the drawn rectangle: clear the box instead.
    f.clearRect(box[0], box[1], box[2] - box[0], box[3] - box[1]);
    drawBox(f, fogBaseCanvas, box);
    f.globalCompositeOperation = 'destination-out';
    f.globalAlpha = EXPLORED_CLEARING;
    drawBox(f, explored, box);
    f.globalAlpha = 1;
    if (cells.length && revealedCellsCanvas) drawBox(f, revealedCellsCanvas, box);
    drawBox(f, seenCanvas, box);
    f.restore();
  }
  visionSignals.fogDirty = false;
  fogState.lastFogBuildTime = performance.now();
}

/** Leaves the whole mask opaque: a fog that fails must hide the map, never show it. */
function failClosed(rect: WorldRect, err: unknown): void {
  console.error('[fog]', err);
  const fogScale = Math.min(1, FOG_MAX_SIDE / Math.max(rect.W, rect.H));
  const w = Math.ceil(rect.W * fogScale) || 1;
  const h = Math.ceil(rect.H * fogScale) || 1;
  const fog = (fogState.fogCanvas ??= newCanvas(w, h));
  if (!fogState.fogBounds) {
    fogState.fogBounds = { ...rect };
    fog.width = w;
    fog.height = h;
  }
  const f = fog.getContext('2d');
  if (f) {
    f.setTransform(1, 0, 0, 1, 0, 0);
    f.globalCompositeOperation = 'source-over';
    f.globalAlpha = 1;
    f.fillStyle = '#000';
    f.fillRect(0, 0, fog.width, fog.height);
  }
  composeAll = true;
  // Not retried every frame: the next change that may matter marks the fog dirty again.
  visionSignals.fogDirty = false;
  fogState.lastFogBuildTime = performance.now();
}

/** Rebuilds the mask; whatever goes wrong leaves it opaque. */
export function buildFog(rect: WorldRect = worldBounds()): void {
  try {
    buildFogUnguarded(rect);
  } catch (err) {
    failClosed(rect, err);
  }
}

/** Drops the explored memory; the next build restores it from this browser's stored exploration. */
export function reloadExplorationMemory(): void {
  fogState.exploredCanvas = null;
  visionSignals.fogDirty = true;
}

function sameRect(a: WorldRect | null, b: WorldRect): boolean {
  return !!a && a.X === b.X && a.Y === b.Y && a.W === b.W && a.H === b.H;
}

export function fogOpacity(): number {
  if (ui.editMode) return FOG_OPACITY.editor;
  if (ui.playerView) return FOG_OPACITY.playerView;
  return FOG_OPACITY.gm;
}

/** Board layer: rebuilds the mask when needed and draws the fog over the board. */
export function updateFog(ctx: CanvasRenderingContext2D, time: number, rect: WorldRect = worldBounds()): void {
  if (!state.fog) return;
  try {
    const signature = fogSignature();
    if (
      visionSignals.fogDirty &&
      fogState.fogCanvas &&
      sameRect(fogState.fogBounds, rect) &&
      signature === fogState.lastFogSignature
    ) {
      visionSignals.fogDirty = false;
    }
    const due =
      visionSignals.fogDirty &&
      (!visionSignals.pointerGesture || performance.now() - fogState.lastFogBuildTime > GESTURE_BUILD_INTERVAL_MS);
    if (!fogState.fogCanvas || !sameRect(fogState.fogBounds, rect) || due) {
      routines.buildFog(rect);
      fogState.lastFogSignature = fogSignature();
    }
  } catch (err) {
    // A table damaged past what the build itself guards against still gets an opaque fog.
    failClosed(rect, err);
    fogState.lastFogSignature = '';
  }
  drawFog(ctx, time, fogOpacity());
}

function cssScale(ctx: CanvasRenderingContext2D): number {
  const k = ctx.getTransform().a / ui.view.s;
  return Number.isFinite(k) && k > 0 ? k : 1;
}

export function drawFog(ctx: CanvasRenderingContext2D, time: number, opacity: number): void {
  const mask = fogState.fogCanvas;
  const bounds = fogState.fogBounds;
  if (!mask || !bounds) return;
  const k = cssScale(ctx);
  const cssW = ctx.canvas.width / k;
  const cssH = ctx.canvas.height / k;
  const sw = Math.max(1, Math.ceil(SCREEN_SCALE * cssW));
  const sh = Math.max(1, Math.ceil(SCREEN_SCALE * cssH));
  if (!screen || screen.canvas.width !== sw || screen.canvas.height !== sh) {
    screen = { canvas: screen?.canvas ?? newCanvas(sw, sh), signature: '', time: 0 };
    screen.canvas.width = sw;
    screen.canvas.height = sh;
  }
  const { view } = ui;
  const signature = [view.x, view.y, view.s, fogState.lastFogBuildTime].join(',');
  const fresh = signature === screen.signature && (reducedMotion || time - screen.time < SCREEN_REDRAW_MS);
  if (!fresh) {
    paintScreen(screen.canvas, mask, bounds, time);
    screen.signature = signature;
    screen.time = time;
  }
  ctx.save();
  ctx.setTransform(k, 0, 0, k, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = opacity;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(screen.canvas, 0, 0, cssW, cssH);
  ctx.restore();
}

function paintScreen(canvas: HTMLCanvasElement, mask: HTMLCanvasElement, bounds: WorldRect, time: number): void {
  const s = context(canvas);
  const { view } = ui;
  const w = canvas.width;
  const h = canvas.height;
  const ks = view.s * SCREEN_SCALE;
  s.save();
  s.setTransform(1, 0, 0, 1, 0, 0);
  s.globalCompositeOperation = 'source-over';
  s.clearRect(0, 0, w, h);
  s.imageSmoothingEnabled = true;
  s.imageSmoothingQuality = 'high';
  s.setTransform(ks, 0, 0, ks, view.x * SCREEN_SCALE, view.y * SCREEN_SCALE);
  s.drawImage(mask, bounds.X, bounds.Y, bounds.W, bounds.H);
  s.setTransform(1, 0, 0, 1, 0, 0);
  s.globalCompositeOperation = 'source-in';
  const slate = s.createLinearGradient(0, 0, w, h);
  slate.addColorStop(0, '#2c333b');
  slate.addColorStop(0.5, '#363d46');
  slate.addColorStop(1, '#272d34');
  s.fillStyle = slate;
  s.fillRect(0, 0, w, h);

  cloudTextures ??= CLOUD_TEXTURES.map(([seed, rgb, low, high]) => makeCloudTexture(seed, CLOUD_TEXTURE_SIZE, rgb, low, high));
  const seconds = reducedMotion ? 0 : time / 1000;
  const q = 0.5 + 0.5 * Math.sin(0.35 * seconds);
  const vx0 = -view.x / view.s;
  const vy0 = -view.y / view.s;
  const vw = w / ks;
  const vh = h / ks;
  s.globalCompositeOperation = 'source-atop';
  s.setTransform(ks, 0, 0, ks, view.x * SCREEN_SCALE, view.y * SCREEN_SCALE);
  for (const layer of CLOUD_LAYERS) {
    const pattern = s.createPattern(cloudTextures[layer.tex], 'repeat');
    if (!pattern) continue;
    const unit = layer.S / CLOUD_TEXTURE_SIZE;
    const ox = (layer.vx * seconds) % layer.S;
    const oy = (layer.vy * seconds) % layer.S;
    pattern.setTransform(new DOMMatrix().translate(ox, oy).scale(unit));
    s.globalAlpha = layer.alpha(q);
    s.fillStyle = pattern;
    const margin = 2 * unit;
    s.fillRect(vx0 - margin, vy0 - margin, vw + 2 * margin, vh + 2 * margin);
  }
  s.restore();
}
