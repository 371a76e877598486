// The glass of the widgets that stay over the board (tool bars, dice bar, the chat column's panels
// and cards), painted by the board under them. The browser blurs the backdrop of each widget with
// a `backdrop-filter` again at every frame the board draws, and on a software-composited page
// those blurs cost more than a frame; the board blurs what lies under each widget at a quarter of
// its resolution, where a blur costs next to nothing, and paints it there, under the widget's own
// translucent background: the page looks the same. Widgets that come and go keep the browser's
// blur, and so does a widget that is not over the board.
import { requestBoardFrame } from '../core/board-frames';
import { boardCanvas } from './canvas';
import { colourAlpha, glassAlpha, parseGlassFilter, reducedBlur, topFadeHeight, type GlassFilter } from './glassMath';

const GLASS_SELECTOR =
  '#ptools, #rtools, .seg, #diceBar, .panel.chat > :is(.chathead, .composer, .banner), .panel.chat .feed > *, #chatFold, #sideFold';
/** Marks a widget whose glass the board paints: the stylesheet turns the browser's blur off. */
const PAINTED_CLASS = 'painted-glass';
/** The blur is made at this fraction of the board's resolution. */
const DOWNSCALE = 4;
/** A faded top is painted in bands this many CSS pixels high. */
const FADE_BAND_PX = 4;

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

/** What an element's ancestors do to what it shows: fade it, clip it, mask its top. */
function ancestry(el: Element | null, origin: DOMRect, seen: Map<Element, Ancestry>): Ancestry {
  if (!el || el === document.documentElement) return { opacity: 1, clip: UNCLIPPED, fade: null };
  const known = seen.get(el);
  if (known) return known;
  const up = ancestry(el.parentElement, origin, seen);
  const style = getComputedStyle(el);
  let { clip, fade } = up;
  if (style.overflowX !== 'visible' || style.overflowY !== 'visible') clip = intersect(clip, boxOf(el.getBoundingClientRect(), origin));
  const fadeHeight = topFadeHeight(style.maskImage || style.webkitMaskImage || '');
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
    el.classList.remove(PAINTED_CLASS);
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
  el.classList.add(PAINTED_CLASS);
  const up = ancestry(el.parentElement, origin, seen);
  const radii = [style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomRightRadius, style.borderBottomLeftRadius].map((r) =>
    radius(r, rect.width),
  );
  return {
    box: boxOf(rect, origin),
    radii,
    filter,
    opacity: up.opacity * Number(style.opacity),
    background: colourAlpha(style.backgroundColor),
    clip: up.clip,
    fade: up.fade,
  };
}

function glassWidgets(): Element[] {
  if (!watching) {
    watching = true;
    new MutationObserver(() => {
      widgets = null;
    }).observe(document.body, { childList: true, subtree: true });
  }
  widgets ??= [...document.querySelectorAll(GLASS_SELECTOR)];
  return widgets;
}

/**
 * Measures the widgets over the board, once per animation frame; a glass that moved, resized,
 * faded or appeared draws the board again.
 */
export function measureGlass(): void {
  if (!boardCanvas) return;
  const origin = boardCanvas.getBoundingClientRect();
  const seen = new Map<Element, Ancestry>();
  const next: GlassPane[] = [];
  for (const el of glassWidgets()) {
    const pane = paneOf(el, origin, seen);
    if (pane) next.push(pane);
  }
  const key = JSON.stringify([boardCanvas.width, boardCanvas.height, origin.width, origin.height, next]);
  panes = next;
  if (key !== measured) {
    measured = key;
    requestBoardFrame();
  }
}

/** The quartered board and a blurred copy of it per filter in use, reused from frame to frame. */
const scratch: { quarter: HTMLCanvasElement | null; blurred: Map<string, HTMLCanvasElement> } = { quarter: null, blurred: new Map() };

function sized(canvas: HTMLCanvasElement | null | undefined, width: number, height: number): HTMLCanvasElement {
  const c = canvas ?? document.createElement('canvas');
  if (c.width !== width) c.width = width;
  if (c.height !== height) c.height = height;
  return c;
}

function filterKey(filter: GlassFilter): string {
  return `${filter.blur}|${filter.rest}`;
}

/** The quartered board, with a border filled with its edges, and where the board's corner lies in it. */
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

/** The quartered board through a glass's filter, its blur reduced to the quarter's scale. */
function blurQuarter(quarter: Quarter, filter: GlassFilter, k: number): HTMLCanvasElement | null {
  const key = filterKey(filter);
  const { width, height } = quarter.canvas;
  const blurred = sized(scratch.blurred.get(key), width, height);
  scratch.blurred.set(key, blurred);
  const b = blurred.getContext('2d');
  if (!b) return null;
  b.globalCompositeOperation = 'copy';
  b.filter = `blur(${reducedBlur(filter.blur * k, DOWNSCALE).toFixed(2)}px) ${filter.rest}`.trim();
  b.drawImage(quarter.canvas, 0, 0);
  b.filter = 'none';
  return blurred;
}

function paintPane(ctx: CanvasRenderingContext2D, pane: GlassPane, glass: HTMLCanvasElement, pad: number, k: number): void {
  const { box, clip, fade } = pane;
  const shown = intersect(box, clip);
  if (shown.x1 <= shown.x0 || shown.y1 <= shown.y0) return;
  ctx.save();
  ctx.beginPath();
  ctx.roundRect(box.x0 * k, box.y0 * k, (box.x1 - box.x0) * k, (box.y1 - box.y0) * k, pane.radii.map((r) => r * k));
  ctx.clip();
  ctx.beginPath();
  ctx.rect(shown.x0 * k, shown.y0 * k, (shown.x1 - shown.x0) * k, (shown.y1 - shown.y0) * k);
  ctx.clip();
  // Only the part of the blurred board under the pane, a quarter pixel around it for the stretch.
  const sx = Math.max(0, Math.floor((shown.x0 * k) / DOWNSCALE) - 1 + pad);
  const sy = Math.max(0, Math.floor((shown.y0 * k) / DOWNSCALE) - 1 + pad);
  const sw = Math.min(glass.width, Math.ceil((shown.x1 * k) / DOWNSCALE) + 1 + pad) - sx;
  const sh = Math.min(glass.height, Math.ceil((shown.y1 * k) / DOWNSCALE) + 1 + pad) - sy;
  const draw = (alpha: number): void => {
    if (alpha <= 0) return;
    ctx.globalAlpha = alpha;
    ctx.drawImage(glass, sx, sy, sw, sh, (sx - pad) * DOWNSCALE, (sy - pad) * DOWNSCALE, sw * DOWNSCALE, sh * DOWNSCALE);
  };
  const fadeEnd = fade ? fade.top + fade.height : -Infinity;
  if (!fade || fadeEnd <= shown.y0) {
    draw(glassAlpha(pane.opacity, pane.background));
  } else {
    // Under a mask that fades in, the glass fades with what it lies under.
    for (let y = shown.y0; y < shown.y1; ) {
      const end = y >= fadeEnd ? shown.y1 : Math.min(shown.y1, y + FADE_BAND_PX);
      const seen = Math.min(1, Math.max(0, ((y + end) / 2 - fade.top) / fade.height));
      ctx.save();
      ctx.beginPath();
      ctx.rect(shown.x0 * k, y * k, (shown.x1 - shown.x0) * k, (end - y) * k);
      ctx.clip();
      draw(glassAlpha(pane.opacity * seen, pane.background));
      ctx.restore();
      y = end;
    }
  }
  ctx.restore();
}

/** The board's last layer: the blurred board under each widget's glass. */
export function drawGlass(ctx: CanvasRenderingContext2D): void {
  if (panes.length === 0) return;
  const k = ctx.getTransform().a;
  const widest = Math.max(...panes.map((pane) => pane.filter.blur));
  const quarter = quarterBoard(ctx.canvas, Math.ceil((3 * widest * k) / DOWNSCALE) + 1);
  if (!quarter) return;
  // Every blur is taken before any glass is painted, so that overlapping glasses blur the board alone.
  const blurred = new Map<string, HTMLCanvasElement | null>();
  for (const { filter } of panes) if (!blurred.has(filterKey(filter))) blurred.set(filterKey(filter), blurQuarter(quarter, filter, k));
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
  ctx.filter = 'none';
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'low';
  for (const pane of panes) {
    const glass = blurred.get(filterKey(pane.filter));
    if (glass) paintPane(ctx, pane, glass, quarter.pad, k);
  }
  ctx.restore();
}
