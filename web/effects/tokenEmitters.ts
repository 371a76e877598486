// The particle sources of the token effects, by effect. Positions are relative to the token's
// centre; R is the disc's radius and L the aura's outer radius, in px.
import type { Particle } from './particles';
import type { ReadonlyToken } from '../core/helpers';
import { auraColor, auraRate } from './tokenAura';

/** Particles a second from one source, and the fields of each new one over the defaults. */
export interface TokenEmitter {
  rate: (token: ReadonlyToken, L: number) => number;
  make: (R: number, token: ReadonlyToken, L: number) => Partial<Particle>;
}

const r = Math.random;
const V = (k: number) => (2 * Math.random() - 1) * k;
const pick = <T>(...xs: T[]) => xs[Math.floor(Math.random() * xs.length)];

function ring(R: number, f: number): { x: number; y: number; t: number } {
  const t = 2 * Math.PI * r();
  return { x: Math.cos(t) * R * f, y: Math.sin(t) * R * f, t };
}

const at = (t: number, d: number) => ({ x: Math.cos(t) * d, y: Math.sin(t) * d });
const steady = (n: number) => () => n;

/** Dark tongues licking up from the rim, and violet motes. */
export const SHADOW_EMITTERS: readonly TokenEmitter[] = [
  { rate: steady(42), make: (R) => {
    const p = ring(R, 0.9 + 0.15 * r());
    return { k: 'tongue', add: 0, x: p.x, y: p.y, vx: 0.5 * p.x + V(0.2 * R), vy: -R * (1.1 + 1.1 * r()), life: 800 + 600 * r(), sz: R * (0.3 + 0.18 * r()), grow: -0.5, col: pick('#05010a', '#12061e', '#1e0a32'), c2: '#4a2080', a: 0.7 };
  } },
  { rate: steady(8), make: (R) => {
    const p = ring(R, 1.1 + 0.4 * r());
    return { x: p.x, y: p.y, vx: V(0.2 * R), vy: -R * (0.4 + 0.5 * r()), life: 1100 + 800 * r(), sz: R * (0.05 + 0.05 * r()), col: pick('#b48cff', '#7a48d8'), tw: true, over: r() < 0.3 ? 1 : 0 };
  } },
];

/** Red flames under and over the disc, and sparks. */
export const RAGE_EMITTERS: readonly TokenEmitter[] = [
  { rate: steady(64), make: (R) => {
    const p = ring(R, 0.95);
    return { k: 'tongue', add: 1, x: p.x, y: p.y, vx: 0.6 * p.x + V(0.3 * R), vy: -R * (1.4 + 1.6 * r()), life: 450 + 400 * r(), sz: R * (0.24 + 0.22 * r()), grow: -0.6, col: '#c4140a', c2: '#ff7a2a', a: 0.8 };
  } },
  { rate: steady(18), make: (R) => {
    const p = ring(R, 1);
    return { k: 'tongue', add: 1, over: 1, x: p.x, y: 0.7 * Math.abs(p.y) + 0.2 * R, vx: 0.3 * p.x, vy: -R * (1.2 + r()), life: 420, sz: R * (0.18 + 0.12 * r()), grow: -0.6, col: '#b0100a', c2: '#ff6a20', a: 0.75 };
  } },
  { rate: steady(9), make: (R) => {
    const p = ring(R, 1);
    return { x: p.x, y: p.y, vx: V(0.6 * R), vy: -R * (1.5 + 1.5 * r()), life: 900 + 700 * r(), sz: 0.04 * R, col: '#ffc070', swirl: true };
  } },
];

/** Motes across the whole ring, in the aura's colour, a few white. */
export const AURA_EMITTERS: readonly TokenEmitter[] = [
  { rate: (_t, L) => auraRate(L), make: (R, token, L) => {
    const p = at(2 * Math.PI * r(), R + (L - R) * Math.sqrt(r()));
    const color = auraColor(token);
    return { ...p, vx: V(0.08 * R), vy: -R * (0.15 + 0.25 * r()), life: 1600 + 1400 * r(), sz: R * (0.04 + 0.05 * r()), col: r() < 0.3 ? '#ffffff' : color, tw: true };
  } },
];

/** Golden motes rising around the disc. */
export const BLESSING_EMITTERS: readonly TokenEmitter[] = [
  { rate: steady(12), make: (R) => {
    const p = at(2 * Math.PI * r(), R * (0.6 + 0.9 * r()));
    return { ...p, vx: V(0.08 * R), vy: -R * (0.35 + 0.4 * r()), life: 1300 + 900 * r(), sz: R * (0.04 + 0.05 * r()), col: pick('#fff3c4', '#ffd36a'), tw: true, over: r() < 0.4 ? 1 : 0 };
  } },
];

/** Orange flames, embers flying off, a little smoke. */
export const FIRE_EMITTERS: readonly TokenEmitter[] = [
  { rate: steady(34), make: (R) => {
    const p = ring(R, 0.9);
    return { k: 'tongue', add: 1, x: p.x, y: p.y, vx: 0.4 * p.x + V(0.2 * R), vy: -R * (1.1 + 1.1 * r()), life: 420 + 380 * r(), sz: R * (0.18 + 0.16 * r()), grow: -0.6, col: '#d8400e', c2: '#ffb040', a: 0.7 };
  } },
  { rate: steady(6), make: (R) => ({ x: V(0.9 * R), y: -0.6 * R, over: 1, vx: V(0.5 * R), vy: -R * (2 + 1.5 * r()), life: 900 + 600 * r(), sz: 0.04 * R, col: '#ffcf80', swirl: true }) },
  { rate: steady(2), make: (R) => ({ x: V(0.4 * R), y: -1.1 * R, k: 'puff', add: 0, vx: V(0.15 * R), vy: -0.8 * R, life: 1400, sz: 0.25 * R, grow: 1, col: '#2a1d18', a: 0.2 }) },
];

/** Snow falling over the disc, and frost glints on its rim. */
export const FROST_EMITTERS: readonly TokenEmitter[] = [
  { rate: steady(7), make: (R) => ({ x: V(1.4 * R), y: -R * (1.1 + 0.4 * r()), over: 1, vx: V(0.1 * R), vy: R * (0.35 + 0.3 * r()), life: 1800 + 800 * r(), sz: R * (0.035 + 0.035 * r()), col: '#ffffff', swirl: true }) },
  { rate: steady(5), make: (R) => {
    const p = ring(R, 0.85 + 0.3 * r());
    return { x: p.x, y: p.y, over: 1, k: 'star', life: 700 + 600 * r(), sz: R * (0.12 + 0.12 * r()), col: '#e8f8ff' };
  } },
];

/** Sparks running round the shield's rim. */
export const SHIELD_EMITTERS: readonly TokenEmitter[] = [
  { rate: steady(6), make: (R) => {
    const p = ring(R, 1.12);
    return { x: p.x, y: p.y, over: 1, orb: true, ang: p.t, rad: 1.12 * R + 4, w: 0.0016, dr: 0, life: 700, sz: 0.06 * R, col: '#dff0ff' };
  } },
];
