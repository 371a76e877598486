// The landing page's veil: the sigil opens as the page scrolls, on hover and on a click, and
// embers rise from it. The loop runs only while the landing page is shown.
import { queryElement } from '../core/helpers';
import { reducedMotion } from '../core/state';

export interface Ember {
  x: number;
  y: number;
  vx: number;
  vy: number;
  life: number;
  decay: number;
  r: number;
  /** Red, green and blue joined by commas. */
  c: string;
}

export const veilState = {
  /** Current opening, 0 to 1, eased towards the goal every frame. */
  open: 0,
  /** Opening asked for by the scroll position. */
  target: 0,
  /** Opening at rest; raised on hover and once the page is shown. */
  base: 0.06,
  /** A full opening after a click, fading to 0. */
  burst: 0,
  raf: 0,
  parts: [] as Ember[],
  last: 0,
};

/** Milliseconds a burst takes to fade. */
const BURST_FADE_MS = 1600;
/** Each frame closes the fraction dt / 120 of the gap to the goal. */
const EASE_MS = 120;
const MAX_FRAME_MS = 50;
const REST_EPSILON = 0.002;
const PALE = '220,232,248';
const CYAN = '143,211,232';

export function spawnEmber(burst: boolean): void {
  const hero = queryElement('#lhero');
  const sigil = queryElement('#lbox');
  if (!hero || !sigil) return;
  const h = hero.getBoundingClientRect();
  const s = sigil.getBoundingClientRect();
  veilState.parts.push({
    x: s.left - h.left + s.width * (0.3 + Math.random() * 0.4),
    y: s.top - h.top + s.height / 2,
    vx: (Math.random() - 0.5) * (burst ? 3 : 1.1),
    vy: -(0.6 + Math.random() * (burst ? 3.4 : 1.6)),
    life: 1,
    decay: 0.004 + Math.random() * 0.008,
    r: 1 + Math.random() * (burst ? 3 : 2.2),
    c: Math.random() < 0.3 ? PALE : CYAN,
  });
}

export function requestVeilFrame(): void {
  if (!veilState.raf) veilState.raf = requestAnimationFrame(veilFrame);
}

/** Glow sprites by colour and diameter in canvas pixels, drawn once each. */
const glowSprites = new Map<string, HTMLCanvasElement>();

/**
 * A radial glow from the colour to transparent, at the size it is drawn: copying a ready sprite
 * at its own size under the ember's opacity looks like a fresh gradient and costs a fraction of one.
 */
function glowSprite(colour: string, diameter: number): HTMLCanvasElement {
  const key = `${colour}/${diameter}`;
  let sprite = glowSprites.get(key);
  if (sprite) return sprite;
  sprite = document.createElement('canvas');
  sprite.width = sprite.height = diameter;
  const g = sprite.getContext('2d');
  if (g) {
    const half = diameter / 2;
    const glow = g.createRadialGradient(half, half, 0, half, half, half);
    glow.addColorStop(0, `rgba(${colour},1)`);
    glow.addColorStop(1, `rgba(${colour},0)`);
    g.fillStyle = glow;
    g.fillRect(0, 0, diameter, diameter);
  }
  glowSprites.set(key, sprite);
  return sprite;
}

/** What the embers covered at the last frame, in canvas pixels: only that is cleared. */
const drawn = { x0: 0, y0: 0, x1: 0, y1: 0 };

function drawEmbers(ctx: CanvasRenderingContext2D, time: number, scale: number): void {
  const parts = veilState.parts;
  ctx.clearRect(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
  drawn.x0 = drawn.y0 = Infinity;
  drawn.x1 = drawn.y1 = -Infinity;
  ctx.globalCompositeOperation = 'lighter';
  let kept = 0;
  for (const e of parts) {
    e.x += e.vx + 0.35 * Math.sin(time / 600 + 0.02 * e.y);
    e.y += e.vy;
    e.vy *= 0.995;
    e.life -= e.decay;
    if (e.life <= 0) continue;
    parts[kept++] = e;
    const diameter = Math.max(1, Math.round(8 * e.r * scale));
    const left = Math.round(e.x * scale - diameter / 2);
    const top = Math.round(e.y * scale - diameter / 2);
    ctx.globalAlpha = e.life;
    ctx.drawImage(glowSprite(e.c, diameter), left, top);
    drawn.x0 = Math.min(drawn.x0, left);
    drawn.y0 = Math.min(drawn.y0, top);
    drawn.x1 = Math.max(drawn.x1, left + diameter);
    drawn.y1 = Math.max(drawn.y1, top + diameter);
  }
  parts.length = kept;
  if (!kept) drawn.x0 = drawn.y0 = drawn.x1 = drawn.y1 = 0;
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
}

let shownOpen = '';

export function veilFrame(time: number): void {
  veilState.raf = 0;
  const screen = queryElement('#authScreen');
  if (!screen || screen.hidden) return;
  const dt = veilState.last ? Math.min(MAX_FRAME_MS, time - veilState.last) : 0;
  veilState.last = time;
  const goal = Math.max(veilState.target, veilState.burst);
  veilState.burst = Math.max(0, veilState.burst - dt / BURST_FADE_MS);
  veilState.open += (goal - veilState.open) * Math.min(1, dt / EASE_MS);
  // Every layout read (the canvas's size, the sigil's place for new embers) comes before the one
  // style write of the frame, so no read waits for a style pass.
  const canvas = queryElement<HTMLCanvasElement>('#embers');
  const ctx = canvas?.getContext('2d');
  const dpr = window.devicePixelRatio || 1;
  if (canvas && ctx) {
    const width = Math.round(canvas.clientWidth * dpr);
    const height = Math.round(canvas.clientHeight * dpr);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      drawn.x1 = width;
      drawn.y1 = height;
    }
    if (!reducedMotion) {
      const p = 0.15 + 1.6 * veilState.open;
      if (Math.random() < p) spawnEmber(false);
      if (Math.random() < p - 1) spawnEmber(false);
    }
  }
  const open = veilState.open.toFixed(3);
  // The same value again would only cost a style pass.
  if (open !== shownOpen) {
    shownOpen = open;
    queryElement('#lbox')?.style.setProperty('--open', open);
    queryElement('#lhero')?.style.setProperty('--open', open);
  }
  if (canvas && ctx) {
    // With reduced motion no ember is drawn, not even those of a burst.
    if (reducedMotion) veilState.parts.length = 0;
    drawEmbers(ctx, time, dpr);
  }
  // With reduced motion the veil still eases to its goal, then the loop rests.
  if (reducedMotion && Math.abs(veilState.open - goal) <= REST_EPSILON) return;
  requestVeilFrame();
}

/** The landing page was shown: the loop restarts, and the veil parts a little after a moment. */
export function restartVeil(): void {
  veilState.last = 0;
  requestVeilFrame();
}

export function setVeilBase(base: number): void {
  veilState.base = base;
  veilState.target = Math.max(veilState.target, base);
  requestVeilFrame();
}

/** The opening that the scroll position asks for: fully open from 320 px down. */
export function veilTargetFor(scrollTop: number, base: number): number {
  const e = Math.min(1, Math.max(0, scrollTop / 320));
  return base + e * (1 - base);
}

export function burstVeil(embers: number): void {
  veilState.burst = 1;
  for (let i = 0; i < embers; i++) spawnEmber(true);
  requestVeilFrame();
}
