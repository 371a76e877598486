// Drawing of the token effects: each worn effect's paintings and its particles under the disc,
// then over it, then the dead mark. The context already holds the token's drawing opacity, so all
// of it fades with the token.
import { reducedMotion } from '../core/state';
import type { ReadonlyToken } from '../core/helpers';
import { requestMotionFrame } from '../core/board-frames';
import { drawParticle, rgba, sizedDiameter, type Particle } from './particles';
import { ParticlePen } from './particlePen';
import { sizedSprite, type Sprite } from './sizedSprites';
import type { TokenPainter } from './tokenEffectArt';
import { TOKEN_EFFECT_LIST, type TokenEffectKey } from './tokenEffectKinds';
import { stepTokenParticles, tokenParticleStates, wornEffects, type TokenParticleState } from './tokenParticles';

const TAU = Math.PI * 2;

type Painting = readonly [TokenEffectKey, TokenPainter];

function paintingsOf(layer: 'backdrop' | 'glow' | 'over'): readonly Painting[] {
  return TOKEN_EFFECT_LIST.flatMap(([key, kind]) => {
    const paint = kind[layer];
    return paint ? [[key, paint] as const] : [];
  });
}

/** Under the disc: the backdrops, then the added glows. */
const UNDER: readonly Painting[] = [...paintingsOf('backdrop'), ...paintingsOf('glow')];
const OVER: readonly Painting[] = paintingsOf('over');

const tongues = new Map<string, HTMLCanvasElement>();

/** A flame-shaped gradient, made once per colours and blending. */
export function tongueSprite(color: string, inner: string, additive: boolean): HTMLCanvasElement {
  const key = `${color}|${inner}|${additive ? 1 : 0}`;
  let sprite = tongues.get(key);
  if (sprite) return sprite;
  sprite = document.createElement('canvas');
  sprite.width = sprite.height = 64;
  const c = sprite.getContext('2d')!;
  const g = c.createRadialGradient(32, 40, 0, 32, 32, 32);
  g.addColorStop(0, rgba(inner, 1));
  g.addColorStop(0.4, rgba(color, 1));
  g.addColorStop(1, additive ? 'rgba(0,0,0,0)' : rgba(color, 0));
  c.fillStyle = g;
  c.beginPath();
  c.arc(32, 32, 32, 0, TAU);
  c.fill();
  tongues.set(key, sprite);
  return sprite;
}

/** Size of a tongue in its turned sprites, and the step between their turns (3°). */
const TONGUE_SPRITE_Q = 16;
const TONGUE_TURN_STEP = Math.PI / 60;
const TONGUE_STRETCH = 2.1;
const TONGUE_BOX = 2 * Math.ceil(TONGUE_SPRITE_Q * TONGUE_STRETCH) + 2;

/**
 * The tongue stretched and turned, made once per colours, blending and turn: copying it without
 * a turn costs a fraction of drawing a turned bitmap in software.
 */
function turnedTongue(color: string, inner: string, additive: boolean, step: number): Sprite {
  return sizedSprite(`tongue|${color}|${inner}|${additive ? 1 : 0}|${step}`, TONGUE_BOX, TONGUE_BOX, (c) => {
    c.translate(TONGUE_BOX / 2, TONGUE_BOX / 2);
    c.rotate(step * TONGUE_TURN_STEP);
    c.scale(1, TONGUE_STRETCH);
    c.drawImage(tongueSprite(color, inner, additive), -TONGUE_SPRITE_Q, -TONGUE_SPRITE_Q, 2 * TONGUE_SPRITE_Q, 2 * TONGUE_SPRITE_Q);
  });
}

/** Tongues wider than this on screen are stretched from the turned sprite instead: few grow so big. */
const MAX_SIZED_TONGUE_PX = 128;

/**
 * The turned tongue at its device size B, made once per colours, blending, turn and size: a copy
 * on whole pixels costs about half a stretched copy in software drawing.
 */
function sizedTongue(color: string, inner: string, additive: boolean, step: number, B: number): Sprite {
  return sizedSprite(`tongue|${color}|${inner}|${additive ? 1 : 0}|${step}|${B}`, B, B, (c) => {
    c.translate(B / 2, B / 2);
    c.scale(B / TONGUE_BOX, B / TONGUE_BOX);
    c.rotate(step * TONGUE_TURN_STEP);
    c.scale(1, TONGUE_STRETCH);
    c.drawImage(tongueSprite(color, inner, additive), -TONGUE_SPRITE_Q, -TONGUE_SPRITE_Q, 2 * TONGUE_SPRITE_Q, 2 * TONGUE_SPRITE_Q);
  });
}

function drawTongue(pen: ParticlePen, p: Particle): void {
  const s = p.age / p.life;
  const env = s < 0.12 ? s / 0.12 : 1 - (s - 0.12) / 0.88;
  const alpha = Math.max(0, env * p.a);
  if (alpha < 0.01) return;
  const q = Math.max(0.5, p.sz * (1 + p.grow * s));
  const { ctx, group } = pen;
  ctx.globalAlpha = group * alpha;
  pen.blend(p.add);
  const step = Math.round((0.6 * Math.atan2(p.vx, -p.vy)) / TONGUE_TURN_STEP);
  const half = (TONGUE_BOX / 2) * (q / TONGUE_SPRITE_Q);
  const B = 2 * half * pen.m.a;
  if (pen.plain && B <= MAX_SIZED_TONGUE_PX) pen.copyCentred(sizedTongue(p.col, p.c2 ?? p.col, !!p.add, step, sizedDiameter(B)), p.x, p.y);
  else {
    pen.world();
    ctx.drawImage(turnedTongue(p.col, p.c2 ?? p.col, !!p.add, step), p.x - half, p.y - half, 2 * half, 2 * half);
  }
}

function drawTokenParticles(ctx: CanvasRenderingContext2D, st: TokenParticleState, over: 0 | 1, cx: number, cy: number): void {
  ctx.save();
  ctx.translate(cx, cy);
  const pen = new ParticlePen(ctx, ctx.getTransform());
  for (const p of st.ps) {
    if ((p.over ?? 0) !== over) continue;
    if (p.k === 'tongue') drawTongue(pen, p);
    else drawParticle(pen, p, 1);
  }
  pen.end();
  ctx.restore();
}

export function drawTokenEffectsUnder(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, R: number, now: number): void {
  const fx = wornEffects(token);
  if (!fx.length) {
    tokenParticleStates.delete(token.id);
    return;
  }
  const st = stepTokenParticles(token, R, now);
  const t = reducedMotion ? 0 : now;
  const m = ctx.getTransform();
  for (const [key, paint] of UNDER) if (fx.includes(key)) paint(ctx, m, token, cx, cy, R, t);
  drawTokenParticles(ctx, st, 0, cx, cy);
  // Particles move even with reduced motion; only pulses and turns stand still.
  requestMotionFrame();
}

export function drawTokenEffectsOver(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, R: number, now: number): void {
  const fx = wornEffects(token);
  if (fx.length) {
    const t = reducedMotion ? 0 : now;
    const m = ctx.getTransform();
    for (const [key, paint] of OVER) if (fx.includes(key)) paint(ctx, m, token, cx, cy, R, t);
    const st = tokenParticleStates.get(token.id);
    if (st) drawTokenParticles(ctx, st, 1, cx, cy);
  }
  if (token.dead) {
    ctx.fillStyle = 'rgba(20,6,6,.35)';
    ctx.beginPath();
    ctx.arc(cx, cy, Math.max(0, R - 4), 0, TAU);
    ctx.fill();
    ctx.strokeStyle = 'rgba(150,20,20,.9)';
    ctx.lineWidth = Math.max(4, 0.16 * R);
    ctx.lineCap = 'round';
    ctx.beginPath();
    ctx.moveTo(cx - 0.55 * R, cy - 0.55 * R);
    ctx.lineTo(cx + 0.55 * R, cy + 0.55 * R);
    ctx.moveTo(cx + 0.55 * R, cy - 0.55 * R);
    ctx.lineTo(cx - 0.55 * R, cy + 0.55 * R);
    ctx.stroke();
  }
}
