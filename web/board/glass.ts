// The glass of the widgets that stay over the board (tool bars, dice bar, the chat column's panels
// and cards), blurred by the board itself. The browser blurs the backdrop of each widget with a
// `backdrop-filter` again at every frame the board draws, and on a software-composited page those
// blurs cost more than a frame. Here the board, once drawn, is quartered; what lies under each
// widget is blurred at that size, where a blur costs next to nothing, onto a small canvas of the
// widget's own that the browser stretches over the board, under the widget's translucent
// background: the page looks the same. Widgets that come and go keep the browser's blur, and so
// does a widget that is not over the board.
import { boardCanvas } from './canvas';
import { colourAlpha, glassAlpha, parseGlassFilter, reducedBlur, type GlassFilter } from './glassMath';
import { topFadeHeight } from '../common/topFade';

const GLASS_SELECTOR =
  '#ptools, #rtools, .seg, #diceBar, .panel.chat > :is(.chathead, .composer, .banner), .panel.chat .feed > *, #chatFold, #sideFold';
/**
 * Marks a widget whose glass the board paints: the stylesheet turns the browser's blur off. An
 * attribute, not a class, so that a widget's classes keep saying only what it is.
 */
const PAINTED_ATTRIBUTE = 'data-painted-glass';
/** The blur is made at this fraction of the board's resolution. */
const DOWNSCALE = 4;
/** A patch of panes blurred together stays under this many times the area of their own parts. */
const PATCH_SLACK = 1.3;
/** A faded top is drawn by a gradient with this many steps over the pane. */
const FADE_STOPS = 12;

/** CSS pixels from the canvas's top left corner. */
interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

interface GlassPane {
  box: Box;
  /** CSS pixels: top left, top right, bottom right, bottom left. */
  radii: number[];
  filter: GlassFilter;
  /** The widget's opacity with its ancestors'. */
  opacity: number;
  /** The alpha of the widget's background. */
  background: number;
  /** The scrolling ancestors' boxes. */
  clip: Box;
  /** An ancestor whose top fades in: where the fade starts and how high it is. */
  fade: { top: number; height: number } | null;
}

interface Ancestry {
  opacity: number;
  clip: Box;
  fade: GlassPane['fade'];
}

const UNCLIPPED: Box = { x0: -Infinity, y0: -Infinity, x1: Infinity, y1: Infinity };

/** The blur each widget's stylesheet declares, kept from before its own blur was turned off. */
const filters = new WeakMap<Element, GlassFilter>();
/** The widgets, found again whenever the page's elements change. */
let widgets: Element[] | null = null;
let watching = false;
let panes: GlassPane[] = [];
let measured = '';

function boxOf(rect: DOMRect, origin: DOMRect): Box {
  return { x0: rect.left - origin.left, y0: rect.top - origin.top, x1: rect.right - origin.left, y1: rect.bottom - origin.top };
}

function intersect(a: Box, b: Box): Box {
  return { x0: Math.max(a.x0, b.x0), y0: Math.max(a.y0, b.y0), x1: Math.min(a.x1, b.x1), y1: Math.min(a.y1, b.y1) };
}

/** What an element's ancestors do to what it shows: fade it, clip it, fade its top in. */
function ancestry(el: Element | null, origin: DOMRect, seen: Map<Element, Ancestry>): Ancestry {
  if (!el || el === document.documentElement) return { opacity: 1, clip: UNCLIPPED, fade: null };
  const known = seen.get(el);
  if (known) return known;
  const up = ancestry(el.parentElement, origin, seen);
  const style = getComputedStyle(el);
  let { clip, fade } = up;
  if (style.overflowX !== 'visible' || style.overflowY !== 'visible') clip = intersect(clip, boxOf(el.getBoundingClientRect(), origin));
  const fadeHeight = topFadeHeight(style);
  if (fadeHeight) fade = { top: el.getBoundingClientRect().top - origin.top, height: fadeHeight };
  const own = { opacity: up.opacity * Number(style.opacity), clip, fade };
  seen.set(el, own);
  return own;
}

function radius(value: string, size: number): number {
  const n = parseFloat(value) || 0;
  return value.trim().endsWith('%') ? (n / 100) * size : n;
}

/** The widget's glass, or null when the board does not paint it (hidden, not over the board, no blur). */
function paneOf(el: Element, origin: DOMRect, seen: Map<Element, Ancestry>): GlassPane | null {
  const rect = el.getBoundingClientRect();
  if (rect.width === 0 || rect.height === 0) return null;
  const overBoard = rect.left >= origin.left - 1 && rect.top >= origin.top - 1 && rect.right <= origin.right + 1 && rect.bottom <= origin.bottom + 1;
  if (!overBoard) {
    if (el.hasAttribute(PAINTED_ATTRIBUTE)) el.removeAttribute(PAINTED_ATTRIBUTE);
    return null;
  }
  const style = getComputedStyle(el);
  if (style.visibility !== 'visible') return null;
  let filter = filters.get(el);
  if (!filter) {
    filter = parseGlassFilter(style.backdropFilter) ?? undefined;
    if (!filter) return null;
    filters.set(el, filter);
  }
  if (!el.hasAttribute(PAINTED_ATTRIBUTE)) el.setAttribute(PAINTED_ATTRIBUTE, '');
  const up = ancestry(el.parentElement, origin, seen);
  const box = boxOf(rect, origin);
  const seenPart = intersect(box, up.clip);
  // Scrolled out of its column: nothing of it shows.
  if (seenPart.x1 <= seenPart.x0 || seenPart.y1 <= seenPart.y0) return null;
  const radii = [style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomRightRadius, style.borderBottomLeftRadius].map((r) =>
    radius(r, rect.width),
  );
  return {
    box,
    radii,
    filter,
    opacity: up.opacity * Number(style.opacity),
    background: colourAlpha(style.backgroundColor),
    clip: up.clip,
    fade: up.fade,
  };
}

/**
 * The widgets on screen, as an observer reports them: measuring a widget costs a layout read and
 * a style read at every frame, and a long chat feed holds a hundred cards scrolled out of sight.
 */
const onScreen = new Set<Element>();
let sightings: IntersectionObserver | null = null;
/** The widgets observed, kept while the list is found again. */
let previous: Element[] = [];

function glassWidgets(): Element[] {
  if (!watching) {
    watching = true;
    new MutationObserver(() => {
      widgets = null;
    }).observe(document.body, { childList: true, subtree: true });
    sightings = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (entry.isIntersecting) onScreen.add(entry.target);
        else onScreen.delete(entry.target);
      }
    });
  }
  if (!widgets) {
    const before = new Set(previous);
    widgets = previous = [...document.querySelectorAll(GLASS_SELECTOR)];
    // A widget still there keeps what was seen of it, so that its glass does not blink.
    for (const el of widgets) if (!before.delete(el)) sightings?.observe(el);
    for (const gone of before) {
      sightings?.unobserve(gone);
      onScreen.delete(gone);
    }
  }
  return widgets;
}

/**
 * Measures the widgets over the board, once per animation frame; answers whether a glass moved,
 * resized, faded, appeared or went since the last frame.
 */
export function measureGlass(): boolean {
  if (!boardCanvas) return false;
  const origin = boardCanvas.getBoundingClientRect();
  const seen = new Map<Element, Ancestry>();
  const next: GlassPane[] = [];
  for (const el of glassWidgets()) {
    if (!onScreen.has(el)) continue;
    const pane = paneOf(el, origin, seen);
    if (pane) next.push(pane);
  }
  const key = JSON.stringify([boardCanvas.width, boardCanvas.height, origin.width, origin.height, next]);
  panes = next;
  if (key === measured) return false;
  measured = key;
  return true;
}

/** The quartered board and its blurred patches, reused from frame to frame. */
const scratch: { quarter: HTMLCanvasElement | null; blurred: HTMLCanvasElement[] } = { quarter: null, blurred: [] };
/** The layer just over the board that holds one small canvas per pane, stretched by the browser. */
let layer: HTMLElement | null = null;
/** The style each glass canvas was last placed with, so that an unmoved glass leaves the page alone. */
const shown = new WeakMap<HTMLCanvasElement, string>();

function sized(canvas: HTMLCanvasElement | null | undefined, width: number, height: number): HTMLCanvasElement {
  const c = canvas ?? document.createElement('canvas');
  if (c.width !== width) c.width = width;
  if (c.height !== height) c.height = height;
  return c;
}

/** The quartered board and the width of the border around it. */
interface Quarter {
  canvas: HTMLCanvasElement;
  pad: number;
}

/**
 * Quarters the board, with a border filled with its edges so that a blur reaches past the
 * canvas's edge without fading to black. Each quarter pixel takes the mean of the middle two by
 * two of its four by four: the blur that follows smooths what the others would have added.
 */
function quarterBoard(board: HTMLCanvasElement, pad: number): Quarter | null {
  const qw = Math.floor(board.width / DOWNSCALE);
  const qh = Math.floor(board.height / DOWNSCALE);
  if (qw < 1 || qh < 1) return null;
  const quarter = (scratch.quarter = sized(scratch.quarter, qw + 2 * pad, qh + 2 * pad));
  const q = quarter.getContext('2d');
  if (!q) return null;
  q.globalCompositeOperation = 'copy';
  q.imageSmoothingEnabled = true;
  q.imageSmoothingQuality = 'low';
  q.drawImage(board, 0, 0, qw * DOWNSCALE, qh * DOWNSCALE, pad, pad, qw, qh);
  q.globalCompositeOperation = 'source-over';
  q.imageSmoothingEnabled = false;
  const w = qw * DOWNSCALE;
  const h = qh * DOWNSCALE;
  q.drawImage(board, 0, 0, w, 1, pad, 0, qw, pad);
  q.drawImage(board, 0, h - 1, w, 1, pad, pad + qh, qw, pad);
  q.drawImage(board, 0, 0, 1, h, 0, pad, pad, qh);
  q.drawImage(board, w - 1, 0, 1, h, pad + qw, pad, pad, qh);
  q.drawImage(board, 0, 0, 1, 1, 0, 0, pad, pad);
  q.drawImage(board, w - 1, 0, 1, 1, pad + qw, 0, pad, pad);
  q.drawImage(board, 0, h - 1, 1, 1, 0, pad + qh, pad, pad);
  q.drawImage(board, w - 1, h - 1, 1, 1, pad + qw, pad + qh, pad, pad);
  return { canvas: quarter, pad };
}

/** A part of the quartered board, in its pixels, blurred through one filter for the panes over it. */
interface Patch {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  filter: string;
  canvas: HTMLCanvasElement | null;
}

/** Where a pane lies in the quartered board, and the part its blur reads around it. */
interface PaneSpot {
  px0: number;
  py0: number;
  pw: number;
  ph: number;
  reach: Box;
  filter: string;
}

function spotOf(quarter: Quarter, pane: GlassPane, k: number): PaneSpot | null {
  const { canvas, pad } = quarter;
  const { box } = pane;
  const reduced = reducedBlur(pane.filter.blur * k, DOWNSCALE);
  const reach = Math.ceil(3 * reduced) + 1;
  const px0 = (box.x0 * k) / DOWNSCALE + pad;
  const py0 = (box.y0 * k) / DOWNSCALE + pad;
  const pw = ((box.x1 - box.x0) * k) / DOWNSCALE;
  const ph = ((box.y1 - box.y0) * k) / DOWNSCALE;
  const around = {
    x0: Math.max(0, Math.floor(px0) - reach),
    y0: Math.max(0, Math.floor(py0) - reach),
    x1: Math.min(canvas.width, Math.ceil(px0 + pw) + reach),
    y1: Math.min(canvas.height, Math.ceil(py0 + ph) + reach),
  };
  if (around.x1 <= around.x0 || around.y1 <= around.y0 || glassAlpha(pane.opacity, pane.background) <= 0) return null;
  return { px0, py0, pw, ph, reach: around, filter: `blur(${reduced.toFixed(2)}px) ${pane.filter.rest}`.trim() };
}

function area(b: Box): number {
  return (b.x1 - b.x0) * (b.y1 - b.y0);
}

/**
 * Gathers the panes into patches: panes of one filter whose parts overlap or nearly touch, as the
 * chat's cards do, share one blur, where each blurred its own part, a card's height and as much
 * again around it. A patch takes a pane only while it stays little larger than the parts it holds.
 */
function patchesOf(spots: (PaneSpot | null)[]): (Patch | null)[] {
  const patches: (Patch & { held: number })[] = [];
  return spots.map((spot) => {
    if (!spot) return null;
    const { reach } = spot;
    for (const patch of patches) {
      if (patch.filter !== spot.filter) continue;
      const union = { x0: Math.min(patch.x0, reach.x0), y0: Math.min(patch.y0, reach.y0), x1: Math.max(patch.x1, reach.x1), y1: Math.max(patch.y1, reach.y1) };
      if (area(union) > PATCH_SLACK * (patch.held + area(reach))) continue;
      Object.assign(patch, union);
      patch.held += area(reach);
      return patch;
    }
    const patch = { ...reach, filter: spot.filter, canvas: null, held: area(reach) };
    patches.push(patch);
    return patch;
  });
}

/** Blurs a patch of the quartered board onto a canvas of its size, kept from paint to paint. */
function blurPatch(quarter: Quarter, patch: Patch, index: number): boolean {
  const w = patch.x1 - patch.x0;
  const h = patch.y1 - patch.y0;
  // A canvas of the patch's size, since a canvas filter works over the whole canvas it draws on.
  const blurred = (scratch.blurred[index] = sized(scratch.blurred[index], w, h));
  const b = blurred.getContext('2d');
  if (!b) return false;
  b.globalCompositeOperation = 'copy';
  if (b.filter !== patch.filter) b.filter = patch.filter;
  b.drawImage(quarter.canvas, patch.x0, patch.y0, w, h, 0, 0, w, h);
  patch.canvas = blurred;
  return true;
}

/**
 * Paints a pane's glass: its part of the blurred patch, faded where an ancestor's top fades in,
 * onto the pane's own small canvas.
 */
function paintPane(target: HTMLCanvasElement, patch: Patch, spot: PaneSpot, pane: GlassPane): boolean {
  const { box, fade } = pane;
  const { px0, py0, pw, ph } = spot;
  const t = sized(target, Math.max(1, Math.ceil(pw)), Math.max(1, Math.ceil(ph))).getContext('2d');
  if (!t || !patch.canvas) return false;
  t.globalCompositeOperation = 'copy';
  t.imageSmoothingEnabled = true;
  t.imageSmoothingQuality = 'low';
  t.drawImage(patch.canvas, px0 - patch.x0, py0 - patch.y0, pw, ph, 0, 0, target.width, target.height);
  const full = glassAlpha(pane.opacity, pane.background);
  if (fade && fade.top + fade.height > box.y0 && full > 0) {
    // Under a top that fades in, the glass fades with what it lies under.
    const height = box.y1 - box.y0;
    const ramp = t.createLinearGradient(0, 0, 0, target.height);
    for (let i = 0; i <= FADE_STOPS; i++) {
      const y = box.y0 + (height * i) / FADE_STOPS;
      const seen = Math.min(1, Math.max(0, (y - fade.top) / fade.height));
      ramp.addColorStop(i / FADE_STOPS, `rgba(0,0,0,${(glassAlpha(pane.opacity * seen, pane.background) / full).toFixed(3)})`);
    }
    t.globalCompositeOperation = 'destination-in';
    t.fillStyle = ramp;
    t.fillRect(0, 0, target.width, target.height);
  }
  return true;
}

/** Places a pane's canvas over it: its box, corners, opacity and the ancestors' clip. */
function placePane(target: HTMLCanvasElement, pane: GlassPane): void {
  const { box, clip } = pane;
  const inset = [clip.y0 - box.y0, box.x1 - clip.x1, box.y1 - clip.y1, clip.x0 - box.x0].map((v) => Math.max(0, v));
  const style = [
    `transform:translate(${box.x0}px,${box.y0}px)`,
    `width:${box.x1 - box.x0}px`,
    `height:${box.y1 - box.y0}px`,
    `border-radius:${pane.radii.map((r) => `${r}px`).join(' ')}`,
    `opacity:${glassAlpha(pane.opacity, pane.background).toFixed(3)}`,
    inset.some((v) => v > 0) ? `clip-path:inset(${inset.map((v) => `${v}px`).join(' ')})` : '',
  ].join(';');
  if (shown.get(target) === style) return;
  shown.set(target, style);
  target.style.cssText = style;
}

function glassLayer(board: HTMLCanvasElement): HTMLElement {
  if (!layer) {
    layer = document.createElement('div');
    layer.className = 'glass-layer';
    layer.setAttribute('aria-hidden', 'true');
  }
  if (layer.previousElementSibling !== board) board.after(layer);
  return layer;
}

/** A refresh of the glass under way: the board quartered once, its patches blurred over the next frames. */
interface GlassRound {
  board: HTMLCanvasElement;
  quarter: Quarter | null;
  panes: GlassPane[];
  spots: (PaneSpot | null)[];
  patches: (Patch | null)[];
  /** The patches still to blur, with their places among the blurred canvases. */
  pending: [Patch, number][];
  ready: Set<Patch>;
}

let round: GlassRound | null = null;
/**
 * Quarter pixels blurred in one frame, past its first patch: blurring every pane's patch in the
 * frame that quartered the board made that frame several milliseconds longer than the others.
 */
const BLURRED_PER_FRAME = 12_000;

/**
 * Quarters the board as it was last drawn and blurs it under each widget's glass, on the glass
 * layer: all at once when `now` (the widgets moved, and their glass must follow them in this frame),
 * otherwise a few patches per frame through `continueGlass`, the panes changing together at the end.
 */
export function drawGlass(ctx: CanvasRenderingContext2D, now: boolean): void {
  round = null;
  if (panes.length === 0 && !layer?.childElementCount) return;
  const board = ctx.canvas;
  const k = ctx.getTransform().a;
  const widest = Math.max(0, ...panes.map((pane) => pane.filter.blur));
  const quarter = panes.length ? quarterBoard(board, Math.ceil((3 * widest * k) / DOWNSCALE) + 1) : null;
  const spots = quarter ? panes.map((pane) => spotOf(quarter, pane, k)) : [];
  const patches = patchesOf(spots);
  const pending = [...new Set(patches)].filter((patch) => !!patch).map((patch, i): [Patch, number] => [patch, i]);
  round = { board, quarter, panes, spots, patches, pending, ready: new Set() };
  continueGlass(now ? Infinity : BLURRED_PER_FRAME);
}

/** Blurs the next patches of the refresh under way; once all are blurred, shows the panes. */
export function continueGlass(budget = BLURRED_PER_FRAME): void {
  if (!round) return;
  const { quarter, pending, ready } = round;
  let spent = 0;
  while (pending.length && (spent === 0 || spent < budget)) {
    const [patch, index] = pending.shift()!;
    if (quarter && blurPatch(quarter, patch, index)) ready.add(patch);
    spent += area(patch);
  }
  if (pending.length) return;
  const { board, spots, patches } = round;
  const host = glassLayer(board);
  const canvases = [...host.children] as HTMLCanvasElement[];
  while (canvases.length < round.panes.length) canvases.push(host.appendChild(document.createElement('canvas')));
  canvases.forEach((target, i) => {
    const pane = round!.panes[i];
    const spot = spots[i];
    const patch = patches[i];
    const painted = !!pane && !!spot && !!patch && ready.has(patch) && paintPane(target, patch, spot, pane);
    if (painted) placePane(target, pane);
    if (target.hidden === painted) target.hidden = !painted;
  });
  round = null;
}
