// The area-effect engine's drawing: lasting zones from the table's marks and one-shots started here
// or by a peer, each grown, glowed, patterned and filled with particles once per drawn frame.
import { CELL_SIZE as C, reducedMotion, state } from '../core/state';
import { requestMotionFrame } from '../core/board-frames';
import { layerOf } from '../common/boardGeometry';
import { board } from '../board/boardState';
import { isGmView } from '../board/selection';
import { ADDITIVE_STYLES, GLOW_STRENGTH, effectOf, type EffectArea } from './catalogue';
import { effectGeometry, randomPointInEffect, traceEffectShape } from './effectGeometry';
import { drawableArea, engine } from './effectPlays';
import { emissionRate, newEffectInstance, type EffectInstance } from './effectInstance';
import { drawGlow, newParticle, rgba, stepEffectParticles } from './particles';
import { MOVING_PATTERN_STYLES, drawEffectOverlays, hasStillPattern, drawGroundPattern, drawMovingPattern, drawStillPattern, type WorldRect } from './patterns';
import { drawSettledGround, releaseGround } from './zoneGround';
import { copyCentred, isPlainScale, sizedSprite } from './sizedSprites';
import { emitEffectParticle } from './styles';

/** New particles of one instance in one frame; the rest owed waits for later frames. */
export const MAX_EMITTED_PER_FRAME = 60;
const FADE_MS = 650;
const HIDDEN_LAYER_OPACITY = 0.6;
/** From this age a lasting zone has grown and faded in: its ground no longer changes. */
const SETTLED_MS = 1000;

const sameArea = (a: EffectArea, b: EffectArea) =>
  a.fx === b.fx && a.sh === b.sh && a.x === b.x && a.y === b.y && a.ex === b.ex && a.ey === b.ey;

function visibleRect(ctx: CanvasRenderingContext2D): WorldRect {
  const t = ctx.getTransform().inverse();
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  const xs = [t.e, t.a * w + t.e, t.c * h + t.e, t.a * w + t.c * h + t.e];
  const ys = [t.f, t.b * w + t.f, t.d * h + t.f, t.b * w + t.d * h + t.f];
  return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
}

export function drawVfx(ctx: CanvasRenderingContext2D, now: number): void {
  const dt = engine.last === null ? 0 : Math.min(50, Math.max(0, now - engine.last));
  engine.last = now;
  const seesGm = isGmView();
  const visible = visibleRect(ctx);
  for (const m of state.marks) {
    if (m.kind !== 'vfx') continue;
    const layer = layerOf(m);
    if (layer === 'gm' && !seesGm) continue;
    const area = drawableArea(m);
    if (!area) continue;
    let inst = engine.lasting.get(m.id);
    if (!inst || !sameArea(inst.v, area)) {
      const replaced = !!inst;
      if (inst) releaseGround(inst);
      inst = newEffectInstance(area, replaced ? now - 600 : now, true);
      engine.lasting.set(m.id, inst);
    }
    inst.seen = now;
    const dim = layer === 'gm' && board.activeLayer !== 'gm';
    ctx.save();
    if (dim) ctx.globalAlpha *= HIDDEN_LAYER_OPACITY;
    stepEffectInstance(ctx, inst, now, dt, visible);
    ctx.restore();
  }
  for (const [id, inst] of engine.lasting) {
    if (inst.seen === now) continue;
    engine.lasting.delete(id);
    inst.end = now;
    engine.oneShots.push(inst);
  }
  for (let i = engine.oneShots.length - 1; i >= 0; i--) {
    ctx.save();
    const alive = stepEffectInstance(ctx, engine.oneShots[i], now, dt, visible);
    ctx.restore();
    if (!alive) releaseGround(engine.oneShots.splice(i, 1)[0]);
  }
  if (engine.oneShots.length || engine.lasting.size) requestMotionFrame();
  engine.aimPreview(ctx, now);
}

/**
 * Fills the ground glow's gradient of radius 1.05 Rg centred on (x, y) over a square of side
 * 2.2 Rg, every stop at the opacity I.
 */
function fillGroundGradient(c: CanvasRenderingContext2D, fx: string, x: number, y: number, Rg: number, I: number): void {
  const effect = effectOf(fx);
  const [c0, c1, c2] = effect.c;
  const b = GLOW_STRENGTH[effect.p];
  const grad = c.createRadialGradient(x, y, 0, x, y, 1.05 * Rg);
  if (effect.p === 'dark') {
    grad.addColorStop(0, rgba('#000000', b * I));
    grad.addColorStop(0.85, rgba('#05030a', 0.95 * b * I));
    grad.addColorStop(1, rgba(c0, 0.6 * b * I));
  } else if (ADDITIVE_STYLES.has(effect.p)) {
    grad.addColorStop(0, rgba(c0, b * I));
    grad.addColorStop(0.35, rgba(c1, 0.8 * b * I));
    grad.addColorStop(1, rgba(c2, 0.45 * b * I));
  } else {
    grad.addColorStop(0, rgba(c1, b * I));
    grad.addColorStop(1, rgba(c2, 0.7 * b * I));
  }
  c.fillStyle = grad;
  c.fillRect(x - 1.1 * Rg, y - 1.1 * Rg, 2.2 * Rg, 2.2 * Rg);
}

/** Ground glows wider than this on screen are filled each frame rather than kept. */
const MAX_GROUND_SPRITE_PX = 768;

/**
 * The glow under an area of the radius Rg, inside the clip already set. Once grown, it is copied
 * from a sprite of its device size at full opacity, faded by the group opacity: every stop
 * scales alike with I.
 */
function paintGroundGlow(ctx: CanvasRenderingContext2D, a: EffectArea, I: number, Rg: number, grown: boolean): void {
  if (ADDITIVE_STYLES.has(effectOf(a.fx).p)) ctx.globalCompositeOperation = 'lighter';
  const m = ctx.getTransform();
  const D = Math.ceil(2.2 * Rg * m.a);
  if (grown && isPlainScale(m) && D <= MAX_GROUND_SPRITE_PX) {
    const group = ctx.globalAlpha;
    ctx.globalAlpha = group * I;
    copyCentred(ctx, m, sizedSprite(`ground|${a.fx}|${D}`, D, D, (c) => fillGroundGradient(c, a.fx, D / 2, D / 2, D / 2.2, 1)), a.x, a.y);
    ctx.globalAlpha = group;
  } else fillGroundGradient(ctx, a.fx, a.x, a.y, Rg, I);
  ctx.globalCompositeOperation = 'source-over';
}

/** Full duration of a one-shot, ms. */
function fullDuration(sh: string): number {
  return sh === 'burst' ? 1050 : sh === 'beam' ? 1500 : 1900;
}

export function stepEffectInstance(ctx: CanvasRenderingContext2D, inst: EffectInstance, now: number, dt: number, visible: WorldRect): boolean {
  if (inst.v.sh === 'bolt') return stepBolt(ctx, inst, now, dt);
  const a = inst.v;
  const age = Math.max(0, now - inst.t0);
  const D = fullDuration(a.sh);
  const G = inst.stay ? 520 : a.sh === 'burst' ? 170 : 320;
  const g = 1 - (1 - Math.min(1, age / G)) ** 3;
  let I: number;
  let E: number;
  if (inst.end !== null) {
    I = Math.max(0, 1 - (now - inst.end) / FADE_MS) * 0.8;
    E = 0;
    if (I <= 0 && !inst.ps.length) return false;
  } else if (inst.stay) {
    I = Math.min(1, age / 260) * (age >= 1000 ? 0.8 : 1);
    E = age < 1000 ? 1 : 0.45;
  } else {
    I = age < 0.55 * D ? 1 : Math.max(0, 1 - (age - 0.55 * D) / (0.45 * D));
    E = age < 0.5 * D ? 1 : 0;
    if (age > D && !inst.ps.length) return false;
  }
  if (reducedMotion) E /= 2;
  const effect = effectOf(a.fx);
  const b = GLOW_STRENGTH[effect.p];
  const { len } = effectGeometry(a);
  if (I > 0) {
    // The painters take the opacity J: a kept ground is painted at full opacity and copied under I.
    const glow = (J: number) => (c: CanvasRenderingContext2D) => {
      traceEffectShape(c, a, g);
      c.clip();
      if (a.sh !== 'beam' && b > 0) paintGroundGlow(c, a, J, Math.max(C, len * g), g === 1);
    };
    const outline = (c: CanvasRenderingContext2D, J: number) => {
      traceEffectShape(c, a, g);
      c.strokeStyle = rgba(effect.p === 'dark' ? '#000000' : effect.c[1], 0.5 * J);
      c.lineWidth = 3;
      c.stroke();
    };
    const outlined = inst.stay || age < 900;
    const lines = (J: number) => (c: CanvasRenderingContext2D) => {
      traceEffectShape(c, a, g);
      c.clip();
      if (outlined) outline(c, J);
      drawStillPattern(c, inst, J);
    };
    const composite = ADDITIVE_STYLES.has(effect.p) ? 'lighter' : 'source-over';
    const settled = inst.stay && inst.end === null && age >= SETTLED_MS;
    // Every stop and stroke of a one-shot's ground scales alike with its fading I.
    const grownShot = !inst.stay && g === 1;
    ctx.save();
    const group = ctx.globalAlpha;
    if (grownShot) ctx.globalAlpha = group * I;
    const kept = settled
      ? drawSettledGround(ctx, inst, composite, glow(I), lines(I))
      : grownShot && drawSettledGround(ctx, inst, composite, glow(1), outlined || hasStillPattern(inst) ? lines(1) : null, outlined ? 'outlined' : '');
    ctx.globalAlpha = group;
    if (kept) {
      if (MOVING_PATTERN_STYLES.has(effect.p)) {
        traceEffectShape(ctx, a, g);
        ctx.clip();
        drawMovingPattern(ctx, inst, I, now, visible);
      }
    } else {
      glow(I)(ctx);
      if (outlined) outline(ctx, I);
      drawGroundPattern(ctx, inst, I, now, visible);
    }
    ctx.restore();
    drawEffectOverlays(ctx, inst, I, g, now);
  }
  inst.acc += (emissionRate(inst) * E * dt) / 1000;
  const n = Math.min(MAX_EMITTED_PER_FRAME, Math.floor(inst.acc));
  inst.acc -= n;
  for (let i = 0; i < n; i++) emitEffectParticle(inst, randomPointInEffect(a, g));
  stepEffectParticles(ctx, inst.ps, I, dt);
  return true;
}

function drawArrow(ctx: CanvasRenderingContext2D, hx: number, hy: number, ux: number, uy: number): void {
  const at = (along: number, side: number): [number, number] => [hx + ux * along - uy * side, hy + uy * along + ux * side];
  ctx.globalCompositeOperation = 'source-over';
  ctx.lineCap = 'round';
  ctx.strokeStyle = '#3a2814';
  ctx.lineWidth = 3;
  ctx.beginPath();
  ctx.moveTo(...at(-0.55 * C, 0));
  ctx.lineTo(...at(0.1 * C, 0));
  ctx.stroke();
  ctx.fillStyle = '#cfd2d8';
  ctx.beginPath();
  ctx.moveTo(...at(0.22 * C, 0));
  ctx.lineTo(...at(0.06 * C, 5));
  ctx.lineTo(...at(0.06 * C, -5));
  ctx.closePath();
  ctx.fill();
  ctx.fillStyle = '#e8e2d0';
  ctx.beginPath();
  ctx.moveTo(...at(-0.55 * C, 0));
  ctx.lineTo(...at(-0.42 * C, -6));
  ctx.lineTo(...at(-0.36 * C, 0));
  ctx.lineTo(...at(-0.42 * C, 6));
  ctx.closePath();
  ctx.fill();
}

/** A bolt flies from its origin to its end, throwing particles at its heads, then bursts there. */
export function stepBolt(ctx: CanvasRenderingContext2D, inst: EffectInstance, now: number, dt: number): boolean {
  const a = inst.v;
  const effect = effectOf(a.fx);
  const { len, u, p } = effectGeometry(a);
  const q = Math.min(1, (now - inst.t0) / inst.T);
  const f = 0.5 * q * q * (3 - 2 * q) + 0.5 * q;
  if (q < 1) {
    const view = ctx.getTransform();
    const heads = effect.heads ?? 1;
    for (let h = 0; h < heads; h++) {
      const m = heads > 1 ? (h - (heads - 1) / 2) * Math.sin(f * Math.PI) * 0.9 * C : 0;
      const hx = a.x + u.x * len * f + p.x * m;
      const hy = a.y + u.y * len * f + p.y * m;
      if (effect.p === 'arrow') {
        drawArrow(ctx, hx, hy, u.x, u.y);
        if (Math.random() < 0.5) {
          const puff = newParticle(hx, hy);
          Object.assign(puff, { k: 'puff', life: 220, sz: 0.12 * C, a: 0.25, col: '#d8d0c0', add: 0, grow: 1 });
          inst.ps.push(puff);
        }
      } else {
        ctx.globalCompositeOperation = 'lighter';
        drawGlow(ctx, view, effect.c[1], false, hx, hy, 0.55 * C);
        drawGlow(ctx, view, effect.c[0], false, hx, hy, 0.22 * C);
        const n = Math.max(1, Math.floor(dt / 6));
        for (let i = 0; i < n; i++) {
          const r1 = (2 * Math.random() - 1) * 6;
          const r2 = (2 * Math.random() - 1) * 6;
          emitEffectParticle(inst, { x: hx - u.x * r1, y: hy - u.y * r2 });
        }
      }
    }
  } else if (!inst.hit) {
    inst.hit = true;
    const r = (effect.p === 'arrow' ? 0.45 : 0.9) * C;
    engine.oneShots.push(newEffectInstance({ sh: 'burst', fx: a.fx, x: a.ex, y: a.ey, ex: a.ex + r, ey: a.ey }, now, false));
  }
  for (const particle of inst.ps) {
    if (particle.trail) continue;
    particle.trail = true;
    particle.vx = particle.vx * 0.25 - u.x * 20;
    particle.vy = particle.vy * 0.25 - u.y * 20;
  }
  stepEffectParticles(ctx, inst.ps, 1, dt);
  return q < 1 || inst.ps.length > 0;
}
