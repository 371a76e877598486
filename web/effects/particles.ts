// The particle record shared by area effects and token effects, its drawer and the glow sprites.
import { CELL_SIZE as C } from '../core/state';
import { parseColor } from '../core/color';
import { ParticlePen } from './particlePen';
import { copyCentred, isPlainScale, sizedSprite, spriteGeneration, type Sprite } from './sizedSprites';

export type ParticleKind =
  | 'glow' | 'puff' | 'shard' | 'bubble' | 'ring' | 'glyph' | 'shaft' | 'star' | 'leaf' | 'drop' | 'splat' | 'slash'
  | 'arrowfall' | 'tongue';

export interface Particle {
  x: number;
  y: number;
  /** px per second. */
  vx: number;
  vy: number;
  age: number;
  life: number;
  sz: number;
  a: number;
  k: ParticleKind;
  col: string;
  c2?: string;
  /** 1: "lighter", 0: painted over. */
  add: 0 | 1;
  rot: number;
  vr: number;
  grow: number;
  tw?: boolean;
  swirl?: boolean;
  drag?: boolean;
  ch?: string;
  trail?: boolean;
  // Token effects only.
  over?: 0 | 1;
  fx?: string;
  orb?: boolean;
  ang?: number;
  rad?: number;
  w?: number;
  dr?: number;
}

export function newParticle(x: number, y: number): Particle {
  return { x, y, vx: 0, vy: 0, age: 0, life: 700, sz: 0.4 * C, a: 1, k: 'glow', col: '#ffffff', add: 1, rot: Math.random() * 6.28, vr: 0, grow: 0 };
}

/** rgba text of a colour from anywhere, the opacity clamped. */
export function rgba(color: string, alpha: number): string {
  const [r, g, b] = parseColor(color);
  return `rgba(${r},${g},${b},${Math.max(0, Math.min(1, alpha))})`;
}

const sprites = new Map<string, HTMLCanvasElement>();

/** A 64 px radial glow of the colour, made once per colour and softness. */
export function glowSprite(color: string, soft: boolean): HTMLCanvasElement {
  const key = `${color}|${soft ? 1 : 0}`;
  let sprite = sprites.get(key);
  if (sprite) return sprite;
  sprite = document.createElement('canvas');
  sprite.width = sprite.height = 64;
  const c = sprite.getContext('2d')!;
  const g = c.createRadialGradient(32, 32, 0, 32, 32, 32);
  if (soft) {
    g.addColorStop(0, rgba(color, 0.9));
    g.addColorStop(0.45, rgba(color, 0.55));
  } else {
    g.addColorStop(0, rgba(color, 1));
    g.addColorStop(0.25, rgba(color, 0.6));
  }
  g.addColorStop(1, rgba(color, 0));
  c.fillStyle = g;
  c.fillRect(0, 0, 64, 64);
  sprites.set(key, sprite);
  return sprite;
}

/** Device diameters above this stretch the 64 px sprite instead: few glows grow so big. */
const MAX_SIZED_GLOW_PX = 256;
/** Glows up to this diameter keep their exact size; larger ones take the nearest of 4 % steps. */
const EXACT_GLOW_PX = 32;
const GLOW_STEP = Math.log(1.04);

/** The device size a sprite of d device px is kept at: exact up to 32 px, in 4 % steps beyond. */
export function sizedDiameter(d: number): number {
  if (d <= EXACT_GLOW_PX) return Math.max(1, Math.round(d));
  return Math.round(EXACT_GLOW_PX * Math.exp(Math.round(Math.log(d / EXACT_GLOW_PX) / GLOW_STEP) * GLOW_STEP));
}

/** Sized glows by colour, then softness, then device diameter: a particle's lookup builds no text. */
const sizedGlows = new Map<string, [Sprite[], Sprite[]]>();
let sizedGlowsGeneration = -1;

function sizedGlow(color: string, soft: boolean, D: number): Sprite {
  if (sizedGlowsGeneration !== spriteGeneration()) {
    sizedGlows.clear();
    sizedGlowsGeneration = spriteGeneration();
  }
  let bySoftness = sizedGlows.get(color);
  if (!bySoftness) sizedGlows.set(color, (bySoftness = [[], []]));
  const byDiameter = bySoftness[soft ? 1 : 0];
  return (byDiameter[D] ??= sizedSprite(`glow|${color}|${soft ? 1 : 0}|${D}`, D, D, (c) => c.drawImage(glowSprite(color, soft), 0, 0, D, D)));
}

/** Draws the glow of radius r centred on (x, y), from a sprite of its device size where the pen's transform allows. */
function penGlow(pen: ParticlePen, color: string, soft: boolean, x: number, y: number, r: number): void {
  const d = 2 * r * pen.m.a;
  if (!pen.plain || d > MAX_SIZED_GLOW_PX) {
    pen.world();
    pen.ctx.drawImage(glowSprite(color, soft), x - r, y - r, 2 * r, 2 * r);
    return;
  }
  pen.copyCentred(sizedGlow(color, soft, sizedDiameter(d)), x, y);
}

/** Draws the glow of radius r centred on (x, y) under the transform m, from a sprite of its device size where m allows. */
export function drawGlow(ctx: CanvasRenderingContext2D, m: DOMMatrix, color: string, soft: boolean, x: number, y: number, r: number): void {
  const d = 2 * r * m.a;
  if (!isPlainScale(m) || d > MAX_SIZED_GLOW_PX) {
    ctx.drawImage(glowSprite(color, soft), x - r, y - r, 2 * r, 2 * r);
    return;
  }
  copyCentred(ctx, m, sizedGlow(color, soft, sizedDiameter(d)), x, y);
}

/** Fills a shaft of light of width w rising 1.8 cells above y, at full opacity. */
function fillShaft(c: CanvasRenderingContext2D, color: string, x: number, y: number, w: number, h: number): void {
  const g = c.createLinearGradient(0, y - h, 0, y);
  g.addColorStop(0, rgba(color, 0));
  g.addColorStop(0.75, rgba(color, 0.7));
  g.addColorStop(1, 'rgba(255,255,255,1)');
  c.fillStyle = g;
  c.fillRect(x - w / 2, y - h, w, h);
}

/**
 * A shaft of light r wide standing on (x, y) and the flat glow at its foot, at the opacity
 * `alpha`: every stop of the shaft scales alike with it, so both are copied from sprites of
 * their device size where the transform m allows.
 */
function drawShaft(pen: ParticlePen, color: string, x: number, y: number, r: number, alpha: number): void {
  const { ctx, m } = pen;
  const h = 1.8 * C;
  ctx.globalAlpha = alpha;
  if (!pen.plain) {
    pen.world();
    fillShaft(ctx, color, x, y, r, h);
    ctx.globalAlpha = alpha * 0.8;
    ctx.drawImage(glowSprite(color, false), x - 1.4 * r, y - 0.7 * r, 2.8 * r, 1.4 * r);
    return;
  }
  const W = Math.max(1, Math.round(r * m.a));
  const H = Math.round(h * m.a);
  pen.copyCentred(sizedSprite(`shaft|${color}|${W}|${H}`, W, H, (c) => fillShaft(c, color, W / 2, H, W, H)), x, y - h / 2);
  ctx.globalAlpha = alpha * 0.8;
  const gw = Math.max(1, Math.round(2.8 * r * m.a));
  const gh = Math.max(1, Math.round(1.4 * r * m.a));
  pen.copyCentred(sizedSprite(`foot|${color}|${gw}|${gh}`, gw, gh, (c) => c.drawImage(glowSprite(color, false), 0, 0, gw, gh)), x, y);
}

/** Rise over the first 15 % of the life, then a linear fade. */
export function particleEnvelope(p: Particle): number {
  const s = p.age / p.life;
  return s < 0.15 ? s / 0.15 : 1 - (s - 0.15) / 0.85;
}

function fillStar(ctx: CanvasRenderingContext2D, x: number, y: number, r: number, rot: number): void {
  ctx.beginPath();
  for (let i = 0; i < 8; i++) {
    const d = i % 2 ? 0.18 * r : r;
    const t = rot + (i * Math.PI) / 4;
    if (i) ctx.lineTo(x + Math.cos(t) * d, y + Math.sin(t) * d);
    else ctx.moveTo(x + Math.cos(t) * d, y + Math.sin(t) * d);
  }
  ctx.closePath();
  ctx.fill();
}

/**
 * Draws one particle at exactly its own opacity on top of the pen's group opacity (the token's,
 * or a hidden layer's 60 %). The context's opacity, transform and blending are left as the
 * particle needed them: `pen.end()` closes the run.
 */
export function drawParticle(pen: ParticlePen, p: Particle, base: number): void {
  const s = p.age / p.life;
  const twinkle = p.tw ? 0.55 + 0.45 * Math.sin(p.age / 70 + p.rot * 9) : 1;
  const alpha = Math.max(0, particleEnvelope(p) * p.a * base * twinkle);
  if (alpha <= 0.01) return;
  const r = Math.max(0.5, p.sz * (1 + p.grow * s));
  const { ctx, group } = pen;
  pen.blend(p.add);
  ctx.globalAlpha = group * alpha;
  const { x, y } = p;
  if (p.k === 'glow' || p.k === 'puff') {
    penGlow(pen, p.col, p.k === 'puff', x, y, r);
    return;
  }
  if (p.k === 'shaft') {
    drawShaft(pen, p.col, x, y, r, group * alpha);
    return;
  }
  pen.world();
  switch (p.k) {
    case 'shard': {
      const c = Math.cos(p.rot);
      const n = Math.sin(p.rot);
      const pt = (a: number, b: number): [number, number] => [x + a * c - b * n, y + a * n + b * c];
      ctx.fillStyle = p.col;
      ctx.beginPath();
      ctx.moveTo(...pt(r, 0));
      ctx.lineTo(...pt(-0.5 * r, 0.32 * r));
      ctx.lineTo(...pt(-0.3 * r, 0));
      ctx.lineTo(...pt(-0.5 * r, -0.32 * r));
      ctx.closePath();
      ctx.fill();
      break;
    }
    case 'bubble':
      ctx.strokeStyle = p.col;
      ctx.lineWidth = 1.4;
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.stroke();
      ctx.globalAlpha = group * alpha * 0.6;
      ctx.fillStyle = p.col;
      ctx.beginPath();
      ctx.arc(x - 0.35 * r, y - 0.35 * r, 0.25 * r, 0, Math.PI * 2);
      ctx.fill();
      break;
    case 'ring':
      ctx.strokeStyle = p.col;
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.stroke();
      break;
    case 'glyph':
      ctx.fillStyle = p.col;
      ctx.font = `bold ${r}px serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(p.ch ?? '', x, y);
      break;
    case 'star':
      ctx.fillStyle = p.col;
      fillStar(ctx, x, y, r, p.rot);
      break;
    case 'leaf':
    case 'splat':
      ctx.fillStyle = p.col;
      ctx.beginPath();
      ctx.ellipse(x, y, r, (p.k === 'leaf' ? 0.45 : 0.7) * r, p.rot, 0, Math.PI * 2);
      ctx.fill();
      break;
    case 'drop':
      ctx.fillStyle = p.col;
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.fill();
      break;
    case 'slash': {
      ctx.lineCap = 'round';
      const sweep = 2.4 * Math.min(1, 3 * s);
      ctx.strokeStyle = p.col;
      ctx.lineWidth = 5 * (1 - s) + 1;
      ctx.beginPath();
      ctx.arc(x, y, r, p.rot - 1.2, p.rot - 1.2 + sweep);
      ctx.stroke();
      ctx.globalAlpha = group * alpha * 0.8;
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 1.5;
      ctx.stroke();
      break;
    }
    case 'arrowfall': {
      pen.blend(0);
      const q = Math.min(1, 4 * s);
      const L = 1.6 * r;
      const dx = Math.cos(p.rot);
      const dy = Math.sin(p.rot);
      const tailX = x - dx * L * (2 - q);
      const tailY = y - dy * L * (2 - q);
      ctx.lineCap = 'round';
      ctx.strokeStyle = '#2a1a0c';
      ctx.lineWidth = 3;
      ctx.beginPath();
      ctx.moveTo(tailX, tailY);
      ctx.lineTo(x - dx * L * (1 - q), y - dy * L * (1 - q));
      ctx.stroke();
      ctx.strokeStyle = '#e8e2d0';
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.moveTo(tailX, tailY);
      ctx.lineTo(tailX + dx * 7, tailY + dy * 7);
      ctx.stroke();
      if (q >= 1) {
        ctx.globalAlpha = group * alpha * 0.5;
        ctx.fillStyle = '#5a4630';
        ctx.beginPath();
        ctx.ellipse(x, y, 5, 3, 0, 0, Math.PI * 2);
        ctx.fill();
      }
      break;
    }
    case 'tongue':
      break;
  }
}

/** Steps and draws an area's particles, newest first; beyond 700 the oldest go. */
export function stepEffectParticles(ctx: CanvasRenderingContext2D, ps: Particle[], base: number, dt: number): void {
  const k = dt / 1000;
  const pen = new ParticlePen(ctx, ctx.getTransform());
  for (let i = ps.length - 1; i >= 0; i--) {
    const p = ps[i];
    p.age += dt;
    if (p.age >= p.life) {
      ps.splice(i, 1);
      continue;
    }
    if (p.swirl) p.vx += Math.cos(p.age / 180) * 40 * k;
    if (p.drag) {
      p.vx *= 0.9;
      p.vy *= 0.9;
    }
    p.x += p.vx * k;
    p.y += p.vy * k;
    p.rot += p.vr * k;
    drawParticle(pen, p, base);
  }
  if (ps.length > MAX_INSTANCE_PARTICLES) ps.splice(0, ps.length - MAX_INSTANCE_PARTICLES);
  pen.end();
}

export const MAX_INSTANCE_PARTICLES = 700;
