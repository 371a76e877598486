// The fog mask over the world rectangle, with the explored memory and the game master's cells,
// and its drawing as drifting clouds on a reduced-resolution screen canvas.
import { AMBIENT_FRAME_MS, requestAmbientFrame, requestBoardFrame } from '../core/board-frames';
import { routines } from '../core/routines';
import { CELL_SIZE, reducedMotion, state, ui } from '../core/state';
import { makeCloudTexture } from './cloudTexture';
import { fogSignature, getReveals, viewerCentre, type FogReveal } from './fogReveals';
import { visibilityPolygon } from './lineOfSight';
import type { PolygonPoint } from './rayCast';
import { worldBounds, type WorldRect } from './mapGeometry';
import { visionSignals } from './signals';

const FOG_MAX_SIDE = 1024;
const EXPLORED_CLEARING = 0.55;
const GESTURE_BUILD_INTERVAL_MS = 45;
const SCREEN_SCALE = 0.4;
const CLOUD_TILE_MIN_SIDE = 192;
const FOG_EDGE_PX = 2;
/**
 * During a pointer gesture the screen canvas is painted this many CSS pixels beyond each side of
 * the board, so that a pan moves the painted clouds instead of painting them on every frame.
 */
const GESTURE_SCREEN_MARGIN = 64;
const CLOUD_TEXTURE_SIZE = 256;
/** Fog pixels below which a reveal's opaque core is not worth a pass of its own. */
const CORE_MIN_AREA = 64 * 64;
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

/** What is seen right now, drawn once and laid both into the explored memory and out of the mask. */
let seenCanvas: HTMLCanvasElement | null = null;
/**
 * The lights shown only within the viewers' sight, each drawn within its own line of sight, and
 * the lights and walls they were drawn for.
 */
let lightsCanvas: HTMLCanvasElement | null = null;
let lightsKey = '';
/** Where the lights canvas holds something. */
let lightsBox: Box = EMPTY_BOX;
let revealedCellsCanvas: HTMLCanvasElement | null = null;
let revealedCellsKey = '';
/** Where the revealed cells canvas holds something. */
let revealedCellsBox: Box = EMPTY_BOX;
/** Set when the whole mask must be composed again, not only where what is seen changed. */
let composeAll = true;

/** A viewer's polygon: where it is seen from, and its fog-pixel bounds. */
interface Eye {
  x: number;
  y: number;
  box: Box;
}

/** One reveal as drawn on the seen canvas: what it was and the fog pixels it can touch. */
interface DrawnReveal {
  reveal: FogReveal;
  key: string;
  box: Box;
}

/**
 * What the seen canvas holds, so that a build redraws only where something changed: during a
 * drag one viewer moves and the other reveals stay as they were. `canvasFor` names the world
 * rectangle and canvas size, `version` the geometry the reveals were drawn for; `eyes` maps each
 * viewer's polygon (by its cache key) to its fog-pixel bounds, which is where the lights' clip to
 * the viewers' sight can change when that viewer comes, goes or moves.
 */
let seenContent: { canvasFor: string; version: number; reveals: DrawnReveal[]; eyes: Map<string, Eye> } | null = null;
/** The screen canvas, and the view position it was painted for. */
/** Where on the screen canvas the fog was painted, in its pixels. */
interface PixelRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

let screen: { canvas: HTMLCanvasElement; signature: string; time: number; x: number; y: number; part: PixelRect } | null = null;
let cloudTextures: HTMLCanvasElement[] | null = null;
/**
 * Each cloud layer's texture drawn once at the size its tile takes on the screen canvas, for the
 * zoom it was made for: sampled near one to one, a pattern costs less than a shrunken one.
 */
let cloudTiles: { ks: number; tiles: (HTMLCanvasElement | null)[] } | null = null;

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

function tracePolygon(ctx: CanvasRenderingContext2D | Path2D, polygon: readonly PolygonPoint[]): void {
  for (let i = 0; i < polygon.length; i++) {
    const p = polygon[i];
    if (i) ctx.lineTo(p[1], p[2]);
    else ctx.moveTo(p[1], p[2]);
  }
  ctx.closePath();
}

/** Polygons come from a cache and never change: each is traced once, however often it is filled. */
const polygonPaths = new WeakMap<readonly PolygonPoint[], Path2D>();

function polygonPath(polygon: readonly PolygonPoint[]): Path2D {
  let path = polygonPaths.get(polygon);
  if (!path) {
    path = new Path2D();
    tracePolygon(path, polygon);
    polygonPaths.set(polygon, path);
  }
  return path;
}

/** Traces the polygons of the given viewers into one path, to be filled or clipped by the nonzero rule. */
function traceViewersSight(ctx: CanvasRenderingContext2D, eyes: Iterable<Eye>): void {
  ctx.beginPath();
  for (const eye of eyes) tracePolygon(ctx, visibilityPolygon(eye.x, eye.y));
}

/** Where on the fog canvas, in fog pixels, a reveal is drawn: the world-to-fog scale and origin. */
interface FogFrame {
  scale: number;
  x: number;
  y: number;
  toFog: (ctx: CanvasRenderingContext2D) => void;
}

/**
 * The largest rectangle of whole fog pixels found, within the reveal's box, whose pixels all lie
 * where the reveal's gradient is opaque: the inscribed square, then stretched along the side the
 * box leaves room for. Its corners stay 1 px inside r × inner, so every pixel centre does too.
 */
function opaqueCore(reveal: FogReveal, [x0, y0, x1, y1]: Box, frame: FogFrame): Box {
  const cx = (reveal.x - frame.x) * frame.scale;
  const cy = (reveal.y - frame.y) * frame.scale;
  const radius = reveal.r * reveal.inner * frame.scale - 1;
  if (radius <= 0) return EMPTY_BOX;
  const reach = (offset: number) => Math.sqrt(Math.max(0, radius * radius - offset * offset));
  const half = radius / Math.SQRT2;
  let left = Math.max(x0, cx - half);
  let right = Math.min(x1, cx + half);
  let h = reach(Math.max(cx - left, right - cx));
  const top = Math.max(y0, cy - h);
  const bottom = Math.min(y1, cy + h);
  h = reach(Math.max(cy - top, bottom - cy));
  left = Math.max(x0, cx - h);
  right = Math.min(x1, cx + h);
  const core: Box = [Math.ceil(left), Math.ceil(top), Math.floor(right), Math.floor(bottom)];
  return isEmpty(core) ? EMPTY_BOX : core;
}

/**
 * Fills a reveal's gradient inside its own line of sight. A light seen only within the viewers'
 * sight is clipped to it later, when the lights canvas is copied.
 */
function drawReveal(ctx: CanvasRenderingContext2D, drawn: DrawnReveal, frame: FogFrame): void {
  const { reveal, box } = drawn;
  ctx.save();
  // The gradient is transparent beyond r, so filling the polygon inside the square is the same
  // as clipping to the polygon and filling the square; a rectangular clip costs next to nothing.
  ctx.beginPath();
  ctx.rect(reveal.x - reveal.r, reveal.y - reveal.r, 2 * reveal.r, 2 * reveal.r);
  ctx.clip();
  const polygon = polygonPath(visibilityPolygon(reveal.x, reveal.y));
  const g = ctx.createRadialGradient(reveal.x, reveal.y, reveal.r * reveal.inner, reveal.x, reveal.y, reveal.r);
  g.addColorStop(0, 'rgba(0,0,0,1)');
  g.addColorStop(1, 'rgba(0,0,0,0)');
  // Shading the gradient costs several times a plain fill. Within r × inner it is opaque black:
  // the whole fog pixels of a rectangle there are filled plainly, and the gradient fills the
  // bands around it. Each pixel is filled once, by one or the other.
  const core = opaqueCore(reveal, box, frame);
  if (area(core) < CORE_MIN_AREA) {
    ctx.fillStyle = g;
    ctx.fill(polygon);
  } else {
    const [x0, y0, x1, y1] = box;
    const [k0, l0, k1, l1] = core;
    const parts: [Box, string | CanvasGradient][] = [
      [core, '#000'],
      [[x0, y0, x1, l0], g],
      [[x0, l1, x1, y1], g],
      [[x0, l0, k0, l1], g],
      [[k1, l0, x1, l1], g],
    ];
    for (const [part, style] of parts) {
      if (isEmpty(part)) continue;
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(part[0], part[1], part[2] - part[0], part[3] - part[1]);
      ctx.clip();
      frame.toFog(ctx);
      ctx.fillStyle = style;
      ctx.fill(polygon);
      ctx.restore();
    }
  }
  ctx.restore();
}

/** The fog-pixel box of a world rectangle, grown by 2 px for anti-aliasing and kept on the canvas. */
function fogBox(x0: number, y0: number, x1: number, y1: number, rect: WorldRect, scale: number, w: number, h: number): Box {
  return clampBox(
    [Math.floor((x0 - rect.X) * scale) - 2, Math.floor((y0 - rect.Y) * scale) - 2, Math.ceil((x1 - rect.X) * scale) + 2, Math.ceil((y1 - rect.Y) * scale) + 2],
    w,
    h,
  );
}

function polygonBounds(polygon: readonly PolygonPoint[]): [number, number, number, number] {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const [, px, py] of polygon) {
    if (px < x0) x0 = px;
    if (px > x1) x1 = px;
    if (py < y0) y0 = py;
    if (py > y1) y1 = py;
  }
  return [x0, y0, x1, y1];
}

/** The fog-pixel rectangle that a reveal can touch: its square within its polygon's bounds. */
function revealBox(reveal: FogReveal, rect: WorldRect, scale: number, w: number, h: number): Box {
  const [px0, py0, px1, py1] = polygonBounds(visibilityPolygon(reveal.x, reveal.y));
  return fogBox(
    Math.max(reveal.x - reveal.r, px0),
    Math.max(reveal.y - reveal.r, py0),
    Math.min(reveal.x + reveal.r, px1),
    Math.min(reveal.y + reveal.r, py1),
    rect,
    scale,
    w,
    h,
  );
}

function clampBox([x0, y0, x1, y1]: Box, w: number, h: number): Box {
  const box: Box = [Math.max(0, x0), Math.max(0, y0), Math.min(w, x1), Math.min(h, y1)];
  return box[0] < box[2] && box[1] < box[3] ? box : EMPTY_BOX;
}

function isEmpty(b: Box): boolean {
  return b[0] >= b[2] || b[1] >= b[3];
}

function overlaps(a: Box, b: Box): boolean {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

function intersectBox(a: Box, b: Box): Box {
  const box: Box = [Math.max(a[0], b[0]), Math.max(a[1], b[1]), Math.min(a[2], b[2]), Math.min(a[3], b[3])];
  return isEmpty(box) ? EMPTY_BOX : box;
}

function unionBox(a: Box, b: Box): Box {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
}

function area(b: Box): number {
  return isEmpty(b) ? 0 : (b[2] - b[0]) * (b[3] - b[1]);
}

/**
 * Drops empty boxes and merges two boxes when their union is hardly larger than what they cover
 * together. Boxes left overlapping are each redrawn whole, which gives the same pixels, where
 * cutting them apart would let the cuts show along the walls they cross.
 */
function mergeBoxes(boxes: Box[]): Box[] {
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

/**
 * Where the seen canvas must be redrawn: the boxes of reveals that appeared or went away, and,
 * for the lights clipped to the viewers' sight, the bounds of every viewer polygon that came or
 * went. After a change of geometry every reveal may differ: the boxes of all of them, old and
 * new. Everything when the canvas is not the one the reveals were drawn on.
 */
function seenDamage(canvasFor: string, reveals: DrawnReveal[], eyes: Map<string, Eye>, w: number, h: number): Box[] {
  const old = seenContent;
  if (!old || old.canvasFor !== canvasFor) return [[0, 0, w, h]];
  if (old.version !== visionSignals.geometryVersion) return mergeBoxes([...old.reveals, ...reveals].map((d) => d.box));
  const damage: Box[] = [];
  const unmatched = new Map<string, Box[]>();
  for (const d of old.reveals) {
    const list = unmatched.get(d.key);
    if (list) list.push(d.box);
    else unmatched.set(d.key, [d.box]);
  }
  for (const d of reveals) {
    const list = unmatched.get(d.key);
    if (list?.length) list.pop();
    else damage.push(d.box);
  }
  for (const list of unmatched.values()) damage.push(...list);
  const lit = [...old.reveals, ...reveals].filter((d) => d.reveal.light);
  const changedEye = (eye: Eye) => {
    for (const d of lit) damage.push(intersectBox(eye.box, d.box));
  };
  for (const [key, eye] of eyes) if (!old.eyes.has(key)) changedEye(eye);
  for (const [key, eye] of old.eyes) if (!eyes.has(key)) changedEye(eye);
  return mergeBoxes(damage);
}

/** Clears the seen canvas inside a box and draws again every reveal that reaches into it. */
function redrawSeen(seen: CanvasRenderingContext2D, box: Box, reveals: DrawnReveal[], eyes: Eye[], frame: FogFrame, lights: HTMLCanvasElement): void {
  const [x0, y0, x1, y1] = box;
  seen.save();
  seen.setTransform(1, 0, 0, 1, 0, 0);
  seen.clearRect(x0, y0, x1 - x0, y1 - y0);
  seen.beginPath();
  seen.rect(x0, y0, x1 - x0, y1 - y0);
  seen.clip();
  // A light shows only within some viewer's sight: where no viewer's polygon reaches, none is drawn.
  const sight = eyes.filter((eye) => overlaps(eye.box, box));
  if (sight.length && reveals.some((d) => d.reveal.light && overlaps(d.box, box))) {
    // The lights, drawn once for as long as they and the walls stay, are copied through one clip
    // to the viewers' sight, which changes far more often than they do.
    seen.save();
    frame.toFog(seen);
    traceViewersSight(seen, sight);
    seen.clip('nonzero');
    seen.setTransform(1, 0, 0, 1, 0, 0);
    drawBox(seen, lights, box);
    seen.restore();
  }
  frame.toFog(seen);
  for (const d of reveals) if (!d.reveal.light && overlaps(d.box, box)) drawReveal(seen, d, frame);
  seen.restore();
}

/** Draws again the lights seen only within the viewers' sight, when they or the walls changed. */
function updateLights(reveals: DrawnReveal[], canvasFor: string, frame: FogFrame, w: number, h: number): HTMLCanvasElement {
  const lit = reveals.filter((d) => d.reveal.light);
  const key = `${canvasFor}|${visionSignals.geometryVersion}|${lit.map((d) => d.key).join(';')}`;
  if (!lightsCanvas || lightsCanvas.width !== w || lightsCanvas.height !== h) {
    lightsCanvas = newCanvas(w, h);
    lightsKey = '';
    lightsBox = EMPTY_BOX;
  }
  if (key !== lightsKey) {
    const ctx = context(lightsCanvas);
    const [x0, y0, x1, y1] = lightsBox;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
    // The box is set before drawing and the key after: a drawing cut short by an error is
    // cleared and done again on the next build.
    lightsKey = '';
    lightsBox = lit.reduce((box, d) => unionBox(box, d.box), EMPTY_BOX);
    frame.toFog(ctx);
    for (const d of lit) drawReveal(ctx, d, frame);
    lightsKey = key;
  }
  return lightsCanvas;
}

/** The fog pixels that the soft squares of the revealed cells cover. */
function cellsBox(keys: string[], rect: WorldRect, scale: number, w: number, h: number): Box {
  let box = EMPTY_BOX;
  for (const key of keys) {
    const [c, r] = key.split(',').map(Number);
    if (!Number.isInteger(c) || !Number.isInteger(r)) continue;
    const cx = (c + 0.5) * CELL_SIZE;
    const cy = (r + 0.5) * CELL_SIZE;
    const half = 1.1 * CELL_SIZE;
    box = unionBox(box, fogBox(cx - half, cy - half, cx + half, cy + half, rect, scale, w, h));
  }
  return box;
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
    seenContent = null;
    composeAll = true;
  }
  fogState.fogBounds = { ...rect };
  const fog = fogState.fogCanvas;
  if (fog.width !== w || fog.height !== h) {
    fog.width = w;
    fog.height = h;
    composeAll = true;
  }
  if (!seenCanvas || seenCanvas.width !== w || seenCanvas.height !== h) {
    seenCanvas = newCanvas(w, h);
    seenContent = null;
  }

  const { reveals, viewers } = getReveals();
  const drawn: DrawnReveal[] = reveals.map((reveal) => ({
    reveal,
    key: `${reveal.light ? 1 : 0}|${reveal.x}|${reveal.y}|${reveal.r}|${reveal.inner}`,
    box: revealBox(reveal, rect, fogScale, w, h),
  }));
  const eyes = new Map<string, Eye>();
  for (const t of viewers) {
    const { x, y } = viewerCentre(t);
    const key = `${Math.round(x)}|${Math.round(y)}`;
    if (!eyes.has(key)) eyes.set(key, { x, y, box: fogBox(...polygonBounds(visibilityPolygon(x, y)), rect, fogScale, w, h) });
  }
  const canvasFor = `${rect.X},${rect.Y}|${w}x${h}`;
  const damage = seenDamage(canvasFor, drawn, eyes, w, h);
  seenContent = { canvasFor, version: visionSignals.geometryVersion, reveals: drawn, eyes };
  const seen = context(seenCanvas);
  const eyeList = [...eyes.values()];
  const frame: FogFrame = { scale: fogScale, x: rect.X, y: rect.Y, toFog };
  const lights = updateLights(drawn, canvasFor, frame, w, h);
  for (const box of damage) redrawSeen(seen, box, drawn, eyeList, frame, lights);
  // The explored memory only grows, and only where what is seen changed.
  const exploredContext = context(explored);
  for (const box of damage) drawBox(exploredContext, seenCanvas, box);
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
    const before = revealedCellsBox;
    revealedCellsBox = cellsBox(cells, rect, fogScale, w, h);
    revealedCellsKey = cellsKey;
    damage.push(before, revealedCellsBox);
  }

  // Outside where what is seen or revealed changed, nothing of the mask can have changed.
  const boxes: Box[] = composeAll ? [[0, 0, w, h]] : mergeBoxes(damage);
  composeAll = false;
  const f = context(fog);
  for (const box of boxes) {
    f.save();
    f.setTransform(1, 0, 0, 1, 0, 0);
    // The opaque black base: filled, which is cheaper than copying a black canvas.
    f.fillStyle = '#000';
    f.fillRect(box[0], box[1], box[2] - box[0], box[3] - box[1]);
    f.globalCompositeOperation = 'destination-out';
    f.globalAlpha = EXPLORED_CLEARING;
    drawBox(f, explored, box);
    f.globalAlpha = 1;
    // Beyond the cells' own box their canvas is transparent and would clear nothing.
    if (revealedCellsCanvas) drawBox(f, revealedCellsCanvas, intersectBox(box, revealedCellsBox));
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
  seenContent = null;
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
  exploredMemoryRedrawn();
}

/**
 * The explored memory changed outside a build (dropped, or filled from storage): the next frame
 * builds and composes the whole mask, even though nothing of the table's signature changed.
 */
export function exploredMemoryRedrawn(): void {
  composeAll = true;
  fogState.lastFogSignature = '';
  visionSignals.fogDirty = true;
  requestBoardFrame();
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
  // A build held back during a gesture is made on a later frame, even with nothing else moving.
  if (visionSignals.fogDirty) requestBoardFrame();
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
  // The clouds drift at the ambient rate even while the board is drawn at every frame of a pan.
  const fresh =
    signature === screen.signature &&
    Math.abs(dx) <= margin &&
    Math.abs(dy) <= margin &&
    (reducedMotion || time - screen.time < AMBIENT_FRAME_MS);
  if (!fresh) {
    const part = paintScreen(screen.canvas, mask, bounds, time, margin * SCREEN_SCALE);
    Object.assign(screen, { signature, time, x: view.x, y: view.y, part });
  }
  ctx.save();
  ctx.setTransform(k, 0, 0, k, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = opacity;
  ctx.imageSmoothingEnabled = true;
  // Bilinear: the clouds are soft, and a cubic filter over the whole board cost a software-drawn
  // frame about as much as everything else on it.
  ctx.imageSmoothingQuality = 'low';
  // Only the part the fog covers: beyond it the screen canvas is clear.
  const { part } = screen;
  if (part.w > 0 && part.h > 0) {
    const fx = margin ? 1 / SCREEN_SCALE : cssW / sw;
    const fy = margin ? 1 / SCREEN_SCALE : cssH / sh;
    // Painted again just now, the canvas is laid where the view is, not where it was.
    const left = view.x - screen.x - margin;
    const top = view.y - screen.y - margin;
    ctx.drawImage(screen.canvas, part.x, part.y, part.w, part.h, left + part.x * fx, top + part.y * fy, part.w * fx, part.h * fy);
  }
  ctx.restore();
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
