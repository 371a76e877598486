// The weather overlay: particles over the whole board in the canvas's CSS pixels, built for the
// scene's weather and the canvas's size, moved in place every frame.
import type { WeatherState, WeatherType } from '../model/ambience';

export const WEATHER_TYPES: readonly { id: WeatherType; name: string }[] = [
  { id: 'none', name: 'Aucune' },
  { id: 'rain', name: 'Pluie' },
  { id: 'storm', name: 'Orage' },
  { id: 'snow', name: 'Neige' },
  { id: 'fog', name: 'Brume' },
  { id: 'embers', name: 'Braises' },
];

export const DEFAULT_WEATHER_K = 0.6;
const BASE_COUNTS: Record<string, number> = { rain: 420, storm: 650, snow: 260, embers: 110 };
const FOG_BLOBS = 9;
const FIRST_STROKE_MS = 4000;
const STROKE_GAP_MS = 6000;
const STROKE_GAP_SPREAD_MS = 9000;
const FLASH_STEP = 0.035;

/** One particle; each type uses its own fields. */
export interface WeatherParticle {
  x: number;
  y: number;
  /** Streak length (rain). */
  l: number;
  /** Speed. */
  v: number;
  /** Radius (snow, fog). */
  r: number;
  phase: number;
  /** Size (embers). */
  s: number;
  vx: number;
  vy: number;
}

export const weatherOverlay: { key: string; parts: WeatherParticle[]; flash: number; next: number } = {
  key: '',
  parts: [],
  flash: 0,
  next: 0,
};

export interface CanvasSize {
  width: number;
  height: number;
}

/** The weather as drawn: an unknown type is none, and k stays within 0.1–1 whatever was stored. */
export function readWeather(weather: unknown): { type: WeatherType; k: number } {
  const w = (weather && typeof weather === 'object' ? weather : {}) as Partial<WeatherState>;
  const type = WEATHER_TYPES.some((t) => t.id === w.type) ? (w.type as WeatherType) : 'none';
  const k = typeof w.k === 'number' && Number.isFinite(w.k) ? Math.min(1, Math.max(0.1, w.k)) : DEFAULT_WEATHER_K;
  return { type, k };
}

const between = (random: () => number, lo: number, hi: number) => lo + random() * (hi - lo);

export function particleCount(type: WeatherType, k: number): number {
  if (type === 'fog') return FOG_BLOBS;
  return Math.round((BASE_COUNTS[type] ?? 0) * k);
}

function weatherKey(type: string, k: number, rect: CanvasSize): string {
  return [type, k, rect.width, rect.height].join('|');
}

function newParticle(type: WeatherType, W: number, H: number, random: () => number): WeatherParticle {
  const p: WeatherParticle = { x: 0, y: between(random, 0, H), l: 0, v: 0, r: 0, phase: 0, s: 0, vx: 0, vy: 0 };
  if (type === 'rain' || type === 'storm') {
    p.x = between(random, -0.15 * W, 1.15 * W);
    p.l = between(random, 10, 24);
    p.v = between(random, 13, 22);
  } else if (type === 'snow') {
    p.x = between(random, 0, W);
    p.r = between(random, 0.8, 3.2);
    p.v = between(random, 0.4, 1.5);
    p.phase = between(random, 0, 6);
  } else if (type === 'fog') {
    p.x = between(random, 0, W);
    p.r = Math.max(W, H) * between(random, 0.25, 0.55);
    p.vx = between(random, -0.125, 0.125);
    p.vy = between(random, -0.06, 0.06);
  } else {
    p.x = between(random, 0, W);
    p.v = between(random, 0.3, 1.4);
    p.phase = between(random, 0, 6);
    p.s = between(random, 1, 3);
  }
  return p;
}

export function buildWeatherParticles(rect: CanvasSize, weather: unknown, random: () => number = Math.random): void {
  const { type, k } = readWeather(weather);
  const count = type === 'none' ? 0 : particleCount(type, k);
  weatherOverlay.parts = Array.from({ length: count }, () => newParticle(type, rect.width, rect.height, random));
  weatherOverlay.key = weatherKey(type, k, rect);
}

/** A scene was shown: new particles, and the first lightning waits its 4 s again. */
export function resetWeather(): void {
  weatherOverlay.key = '';
  weatherOverlay.next = 0;
  weatherOverlay.flash = 0;
}

/** A received state or an undo step: new particles on the next frame. */
export function rebuildWeather(): void {
  weatherOverlay.key = '';
}

/** The lightning's brightness: a bright fading flash, a short dim spell, a softer second flash. */
export function flashAlpha(flash: number): number {
  const b = flash > 0.6 ? flash : flash > 0.45 ? 0.15 : 0.8 * flash;
  return 0.55 * b;
}

/** Advances the lightning clock by one frame; returns the alpha to fill with, 0 for none. */
export function stepLightning(now: number, random: () => number = Math.random): number {
  const o = weatherOverlay;
  if (o.next === 0) o.next = now + FIRST_STROKE_MS;
  if (now > o.next) {
    o.flash = 1;
    o.next = now + STROKE_GAP_MS + random() * STROKE_GAP_SPREAD_MS;
  }
  if (o.flash <= 0) return 0;
  const alpha = flashAlpha(o.flash);
  o.flash -= FLASH_STEP;
  return alpha;
}

function veil(ctx: CanvasRenderingContext2D, color: string, W: number, H: number): void {
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, W, H);
}

/** The part of the canvas the columns leave uncovered: what a lightning lights, not the columns over it. */
export interface BoardSpan {
  l: number;
  r: number;
}

function drawRain(ctx: CanvasRenderingContext2D, k: number, storm: boolean, W: number, H: number, now: number, animate: boolean, span: BoardSpan): void {
  veil(ctx, `rgba(18,26,40,${0.14 * k + (storm ? 0.1 : 0)})`, W, H);
  ctx.beginPath();
  for (const p of weatherOverlay.parts) {
    if (animate) {
      p.y += p.v;
      p.x += 0.22 * p.v;
      if (p.y > H + p.l) {
        p.y = -p.l;
        p.x = between(Math.random, -0.15 * W, 1.15 * W);
      }
    }
    ctx.moveTo(p.x, p.y);
    ctx.lineTo(p.x - 0.22 * p.l, p.y - p.l);
  }
  ctx.strokeStyle = 'rgba(190,208,235,.32)';
  ctx.lineWidth = 1.1;
  ctx.stroke();
  if (storm && animate) {
    const alpha = stepLightning(now);
    if (alpha > 0) {
      ctx.fillStyle = `rgba(225,232,255,${alpha})`;
      ctx.fillRect(span.l, 0, Math.max(0, W - span.l - span.r), H);
    }
  }
}

function drawSnow(ctx: CanvasRenderingContext2D, W: number, H: number, now: number, animate: boolean): void {
  veil(ctx, 'rgba(235,240,250,.06)', W, H);
  ctx.fillStyle = 'rgba(248,250,255,.85)';
  ctx.beginPath();
  for (const p of weatherOverlay.parts) {
    if (animate) {
      p.y += p.v;
      p.x += 0.45 * Math.sin(0.0012 * now + p.phase);
      if (p.y > H + 4) {
        p.y = -4;
        p.x = Math.random() * W;
      }
    }
    ctx.moveTo(p.x + p.r, p.y);
    ctx.arc(p.x, p.y, p.r, 0, Math.PI * 2);
  }
  ctx.fill();
}

function wrap(value: number, r: number, size: number): number {
  if (value < -r) return size + r;
  if (value > size + r) return -r;
  return value;
}

/**
 * Fog blobs are large soft discs without any detail: drawn on a surface a quarter of the canvas's
 * width and height and scaled up once, they cost a sixteenth of the fill and look the same.
 */
const FOG_SCALE = 4;
let fogSurface: HTMLCanvasElement | null = null;

function fogContext(W: number, H: number): CanvasRenderingContext2D | null {
  if (typeof document === 'undefined') return null;
  fogSurface ??= document.createElement('canvas');
  const w = Math.max(1, Math.ceil(W / FOG_SCALE));
  const h = Math.max(1, Math.ceil(H / FOG_SCALE));
  if (fogSurface.width !== w || fogSurface.height !== h) Object.assign(fogSurface, { width: w, height: h });
  const fctx = fogSurface.getContext('2d');
  if (!fctx) return null;
  fctx.setTransform(1, 0, 0, 1, 0, 0);
  fctx.clearRect(0, 0, w, h);
  fctx.setTransform(w / W, 0, 0, h / H, 0, 0);
  return fctx;
}

function drawFog(ctx: CanvasRenderingContext2D, k: number, W: number, H: number, animate: boolean): void {
  const surface = fogContext(W, H);
  const target = surface ?? ctx;
  const inner = `rgba(205,210,220,${0.32 * k})`;
  for (const p of weatherOverlay.parts) {
    if (animate) {
      p.x = wrap(p.x + p.vx, p.r, W);
      p.y = wrap(p.y + p.vy, p.r, H);
    }
    const g = target.createRadialGradient(p.x, p.y, 0, p.x, p.y, p.r);
    g.addColorStop(0, inner);
    g.addColorStop(1, 'rgba(205,210,220,0)');
    target.fillStyle = g;
    target.fillRect(p.x - p.r, p.y - p.r, 2 * p.r, 2 * p.r);
  }
  if (surface && fogSurface) {
    // The blobs change by less than a shade across a few pixels: no smoothing is needed to scale them.
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(fogSurface, 0, 0, W, H);
  }
}

function drawEmbers(ctx: CanvasRenderingContext2D, k: number, W: number, H: number, now: number, animate: boolean): void {
  veil(ctx, `rgba(60,20,5,${0.12 * k})`, W, H);
  ctx.globalCompositeOperation = 'lighter';
  for (const p of weatherOverlay.parts) {
    if (animate) {
      p.y -= p.v;
      p.x += 0.6 * Math.sin(0.002 * now + p.phase);
      if (p.y < -6) {
        p.y = H + 6;
        p.x = Math.random() * W;
      }
    }
    const size = 4 * p.s;
    const o = 0.45 + 0.45 * Math.sin(0.01 * now + p.phase);
    const g = ctx.createRadialGradient(p.x, p.y, 0, p.x, p.y, size);
    g.addColorStop(0, `rgba(255,190,90,${o})`);
    g.addColorStop(1, 'rgba(255,80,10,0)');
    ctx.fillStyle = g;
    ctx.fillRect(p.x - size, p.y - size, 2 * size, 2 * size);
  }
}

/**
 * Draws one frame of the weather over the whole canvas, in its CSS pixels; `animate` is false
 * when the user prefers reduced motion, which keeps the particles still and the sky unlit.
 */
export function drawWeather(ctx: CanvasRenderingContext2D, weather: unknown, now: number, rect: CanvasSize, animate: boolean, span: BoardSpan = { l: 0, r: 0 }): void {
  const { type, k } = readWeather(weather);
  if (type === 'none') return;
  if (weatherOverlay.key !== weatherKey(type, k, rect)) buildWeatherParticles(rect, weather);
  const W = rect.width;
  const H = rect.height;
  ctx.save();
  try {
    if (type === 'rain' || type === 'storm') drawRain(ctx, k, type === 'storm', W, H, now, animate, span);
    else if (type === 'snow') drawSnow(ctx, W, H, now, animate);
    else if (type === 'fog') drawFog(ctx, k, W, H, animate);
    else drawEmbers(ctx, k, W, H, now, animate);
  } finally {
    ctx.restore();
  }
}
