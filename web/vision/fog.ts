// The fog mask over the world rectangle, with the explored memory and the game master's cells,
// rebuilt only where what is seen changed; the board layer that keeps it current.
import { requestBoardFrame } from '../core/board-frames';
import { routines } from '../core/routines';
import { CELL_SIZE, state, ui } from '../core/state';
import { area, clampBox, drawBox, EMPTY_BOX, fogBox, intersectBox, isEmpty, mergeBoxes, overlaps, unionBox, type Box } from './fogBoxes';
import { context, fogState, newCanvas } from './fogCanvases';
import { drawFog } from './fogClouds';
import { fogSignature, getReveals, viewerCentre, type FogReveal } from './fogReveals';
import { visibilityPolygon } from './lineOfSight';
import type { PolygonPoint } from './rayCast';
import { worldBounds, type WorldRect } from '../common/mapGeometry';
import { visionSignals } from './signals';

const FOG_MAX_SIDE = 1024;
const EXPLORED_CLEARING = 0.55;
const GESTURE_BUILD_INTERVAL_MS = 45;
/** Fog pixels below which a reveal's opaque core is not worth a pass of its own. */
const CORE_MIN_AREA = 64 * 64;
export const FOG_OPACITY = { editor: 0.5, playerView: 1, gm: 0.72 } as const;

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
export function buildFog(rect: WorldRect = worldBounds(state)): void {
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
export function updateFog(ctx: CanvasRenderingContext2D, time: number, rect: WorldRect = worldBounds(state)): void {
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
