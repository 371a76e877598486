// Particles of the token effects: each token's emitters, stepped once per drawn frame with
// positions relative to the token's centre.
import { reducedMotion } from '../core/state';
import type { ReadonlyToken } from '../core/helpers';
import { newParticle, type Particle } from './particles';
import { auraRadius } from './tokenAura';
import { TOKEN_EFFECT_LIST, type TokenEffectKey } from './tokenEffectKinds';
import type { TokenEmitter } from './tokenEmitters';

export interface TokenParticleState {
  ps: Particle[];
  last: number;
  /** Particles owed per effect. */
  acc: Partial<Record<TokenEffectKey, number>>;
  seen: number;
}

export const MAX_TOKEN_PARTICLES = 500;
const SWEEP_EVERY_MS = 3000;
const FORGET_AFTER_MS = 2000;
/** Switched-off effects' particles fade over their last moments. */
const FADE_OUT_MS = 250;
/** A list holds each effect once at most; a peer's longer one is read no further. */
const MAX_WORN_ENTRIES = 32;

/** The effects with particles, in the order they emit; an effect's emitters share its count owed. */
const EMITTING: readonly (readonly [TokenEffectKey, readonly TokenEmitter[]])[] = TOKEN_EFFECT_LIST.flatMap(([key, kind]) =>
  kind.emitters ? [[key, kind.emitters] as const] : [],
);

/** The effects a token wears, as its drawing reads them each frame. */
export function wornEffects(token: ReadonlyToken): string[] {
  return Array.isArray(token.fx) ? token.fx.slice(0, MAX_WORN_ENTRIES) : [];
}

export const tokenParticleStates = new Map<number, TokenParticleState>();
let lastSweep = -Infinity;

/** Emits, moves and ages the token's particles; returns its state. */
export function stepTokenParticles(token: ReadonlyToken, R: number, now: number): TokenParticleState {
  let st = tokenParticleStates.get(token.id);
  if (!st) {
    st = { ps: [], last: now, acc: {}, seen: now };
    tokenParticleStates.set(token.id, st);
  }
  const dt = Math.min(50, Math.max(0, now - st.last));
  st.last = st.seen = now;
  const worn = wornEffects(token);
  const k = reducedMotion ? 0.3 : 1;
  const L = auraRadius(token);
  for (const [fx, emitters] of EMITTING) {
    if (!worn.includes(fx)) continue;
    for (const emitter of emitters) {
      const owed = (st.acc[fx] ?? 0) + (emitter.rate(token, L) * k * dt) / 1000;
      const n = Math.floor(owed);
      st.acc[fx] = owed - n;
      for (let i = 0; i < n; i++) {
        const p = newParticle(0, 0);
        Object.assign(p, { life: 1000, sz: 0.2 * R, over: 0, fx }, emitter.make(R, token, L));
        st.ps.push(p);
      }
    }
  }
  const s = dt / 1000;
  for (let i = st.ps.length - 1; i >= 0; i--) {
    const p = st.ps[i];
    p.age += dt;
    if (p.age >= p.life) {
      st.ps.splice(i, 1);
      continue;
    }
    if (p.fx && !worn.includes(p.fx) && p.life - p.age > FADE_OUT_MS) p.age = p.life - FADE_OUT_MS;
    if (p.orb) {
      p.ang = (p.ang ?? 0) + (p.w ?? 0) * dt;
      p.rad = (p.rad ?? 0) + (p.dr ?? 0) * dt;
      p.x = Math.cos(p.ang) * p.rad;
      p.y = Math.sin(p.ang) * p.rad + (p.vy * p.age) / 1000;
    } else {
      if (p.swirl) p.vx += Math.sin(p.age / 220 + p.rot * 5) * R * 0.9 * s;
      p.x += p.vx * s;
      p.y += p.vy * s;
    }
    p.rot += p.vr * s;
  }
  if (st.ps.length > MAX_TOKEN_PARTICLES) st.ps.splice(0, st.ps.length - MAX_TOKEN_PARTICLES);
  if (now - lastSweep >= SWEEP_EVERY_MS) {
    lastSweep = now;
    for (const [id, other] of tokenParticleStates) if (now - other.seen > FORGET_AFTER_MS) tokenParticleStates.delete(id);
  }
  return st;
}
