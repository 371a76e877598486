// Particles of the token effects: each token's emitters, stepped once per drawn frame with
// positions relative to the token's centre.
import { CELL_SIZE as C, reducedMotion } from '../core/state';
import type { ReadonlyToken } from '../core/helpers';
import { newParticle, type Particle } from './particles';

export interface TokenParticleState {
  ps: Particle[];
  last: number;
  /** Particles owed per effect key. */
  acc: Record<string, number>;
  seen: number;
}

export const MAX_TOKEN_PARTICLES = 500;
const SWEEP_EVERY_MS = 3000;
const FORGET_AFTER_MS = 2000;
/** Switched-off effects' particles fade over their last moments. */
const FADE_OUT_MS = 250;
/** A list holds each of the eight effects once at most; a peer's longer one is read no further. */
const MAX_WORN_ENTRIES = 32;
/** Aura radius beyond the token's edge, metres, so a peer's value never fills the page. */
export const MAX_AURA_METRES = 60;
const DEFAULT_AURA_METRES = 3;

/** The effects a token wears, as its drawing reads them each frame. */
export function wornEffects(token: ReadonlyToken): string[] {
  return Array.isArray(token.fx) ? token.fx.slice(0, MAX_WORN_ENTRIES) : [];
}

export const tokenParticleStates = new Map<number, TokenParticleState>();
let lastSweep = -Infinity;

/** The aura's reach beyond the token's edge, metres: 3 when absent, zero or not a number. */
export function auraMetres(token: ReadonlyToken): number {
  const r = Number(token.auraR);
  if (!Number.isFinite(r) || r <= 0) return DEFAULT_AURA_METRES;
  return Math.min(MAX_AURA_METRES, r);
}

/** Outer radius of the aura in px from the token's centre. */
export function auraRadius(token: ReadonlyToken): number {
  return (auraMetres(token) / 1.5) * C + ((Number(token.size) || 1) * C) / 2;
}

export function auraRate(L: number): number {
  return Math.min(40, 6 + 2.2 * (L / C) ** 2);
}

const r = Math.random;
const V = (k: number) => (2 * Math.random() - 1) * k;
const pick = <T>(...xs: T[]) => xs[Math.floor(Math.random() * xs.length)];

function ring(R: number, f: number): { x: number; y: number; t: number } {
  const t = 2 * Math.PI * r();
  return { x: Math.cos(t) * R * f, y: Math.sin(t) * R * f, t };
}

type Emit = (R: number, token: ReadonlyToken, L: number) => Partial<Particle>;

interface TokenEmitter {
  fx: string;
  rate: (token: ReadonlyToken, L: number) => number;
  make: Emit;
}

const at = (t: number, d: number) => ({ x: Math.cos(t) * d, y: Math.sin(t) * d });
const steady = (n: number) => () => n;

/** In the order they emit; emitters of one effect share its count owed. */
const EMITTERS: readonly TokenEmitter[] = [
  { fx: 'ombre', rate: steady(42), make: (R) => {
    const p = ring(R, 0.9 + 0.15 * r());
    return { k: 'tongue', add: 0, x: p.x, y: p.y, vx: 0.5 * p.x + V(0.2 * R), vy: -R * (1.1 + 1.1 * r()), life: 800 + 600 * r(), sz: R * (0.3 + 0.18 * r()), grow: -0.5, col: pick('#05010a', '#12061e', '#1e0a32'), c2: '#4a2080', a: 0.7 };
  } },
  { fx: 'ombre', rate: steady(8), make: (R) => {
    const p = ring(R, 1.1 + 0.4 * r());
    return { x: p.x, y: p.y, vx: V(0.2 * R), vy: -R * (0.4 + 0.5 * r()), life: 1100 + 800 * r(), sz: R * (0.05 + 0.05 * r()), col: pick('#b48cff', '#7a48d8'), tw: true, over: r() < 0.3 ? 1 : 0 };
  } },
  { fx: 'rage', rate: steady(64), make: (R) => {
    const p = ring(R, 0.95);
    return { k: 'tongue', add: 1, x: p.x, y: p.y, vx: 0.6 * p.x + V(0.3 * R), vy: -R * (1.4 + 1.6 * r()), life: 450 + 400 * r(), sz: R * (0.24 + 0.22 * r()), grow: -0.6, col: '#c4140a', c2: '#ff7a2a', a: 0.8 };
  } },
  { fx: 'rage', rate: steady(18), make: (R) => {
    const p = ring(R, 1);
    return { k: 'tongue', add: 1, over: 1, x: p.x, y: 0.7 * Math.abs(p.y) + 0.2 * R, vx: 0.3 * p.x, vy: -R * (1.2 + r()), life: 420, sz: R * (0.18 + 0.12 * r()), grow: -0.6, col: '#b0100a', c2: '#ff6a20', a: 0.75 };
  } },
  { fx: 'rage', rate: steady(9), make: (R) => {
    const p = ring(R, 1);
    return { x: p.x, y: p.y, vx: V(0.6 * R), vy: -R * (1.5 + 1.5 * r()), life: 900 + 700 * r(), sz: 0.04 * R, col: '#ffc070', swirl: true };
  } },
  { fx: 'aura', rate: (_t, L) => auraRate(L), make: (R, token, L) => {
    const p = at(2 * Math.PI * r(), R + (L - R) * Math.sqrt(r()));
    const color = /^#[0-9a-f]{6}$/i.test(String(token.auraC)) ? String(token.auraC) : '#e7c77c';
    return { ...p, vx: V(0.08 * R), vy: -R * (0.15 + 0.25 * r()), life: 1600 + 1400 * r(), sz: R * (0.04 + 0.05 * r()), col: r() < 0.3 ? '#ffffff' : color, tw: true };
  } },
  { fx: 'sacre', rate: steady(12), make: (R) => {
    const p = at(2 * Math.PI * r(), R * (0.6 + 0.9 * r()));
    return { ...p, vx: V(0.08 * R), vy: -R * (0.35 + 0.4 * r()), life: 1300 + 900 * r(), sz: R * (0.04 + 0.05 * r()), col: pick('#fff3c4', '#ffd36a'), tw: true, over: r() < 0.4 ? 1 : 0 };
  } },
  { fx: 'feu', rate: steady(34), make: (R) => {
    const p = ring(R, 0.9);
    return { k: 'tongue', add: 1, x: p.x, y: p.y, vx: 0.4 * p.x + V(0.2 * R), vy: -R * (1.1 + 1.1 * r()), life: 420 + 380 * r(), sz: R * (0.18 + 0.16 * r()), grow: -0.6, col: '#d8400e', c2: '#ffb040', a: 0.7 };
  } },
  { fx: 'feu', rate: steady(6), make: (R) => ({ x: V(0.9 * R), y: -0.6 * R, over: 1, vx: V(0.5 * R), vy: -R * (2 + 1.5 * r()), life: 900 + 600 * r(), sz: 0.04 * R, col: '#ffcf80', swirl: true }) },
  { fx: 'feu', rate: steady(2), make: (R) => ({ x: V(0.4 * R), y: -1.1 * R, k: 'puff', add: 0, vx: V(0.15 * R), vy: -0.8 * R, life: 1400, sz: 0.25 * R, grow: 1, col: '#2a1d18', a: 0.2 }) },
  { fx: 'glace', rate: steady(7), make: (R) => ({ x: V(1.4 * R), y: -R * (1.1 + 0.4 * r()), over: 1, vx: V(0.1 * R), vy: R * (0.35 + 0.3 * r()), life: 1800 + 800 * r(), sz: R * (0.035 + 0.035 * r()), col: '#ffffff', swirl: true }) },
  { fx: 'glace', rate: steady(5), make: (R) => {
    const p = ring(R, 0.85 + 0.3 * r());
    return { x: p.x, y: p.y, over: 1, k: 'star', life: 700 + 600 * r(), sz: R * (0.12 + 0.12 * r()), col: '#e8f8ff' };
  } },
  { fx: 'bouclier', rate: steady(6), make: (R) => {
    const p = ring(R, 1.12);
    return { x: p.x, y: p.y, over: 1, orb: true, ang: p.t, rad: 1.12 * R + 4, w: 0.0016, dr: 0, life: 700, sz: 0.06 * R, col: '#dff0ff' };
  } },
];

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
  for (const emitter of EMITTERS) {
    if (!worn.includes(emitter.fx)) continue;
    const owed = (st.acc[emitter.fx] ?? 0) + (emitter.rate(token, L) * k * dt) / 1000;
    const n = Math.floor(owed);
    st.acc[emitter.fx] = owed - n;
    for (let i = 0; i < n; i++) {
      const p = newParticle(0, 0);
      Object.assign(p, { life: 1000, sz: 0.2 * R, over: 0, fx: emitter.fx }, emitter.make(R, token, L));
      st.ps.push(p);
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
