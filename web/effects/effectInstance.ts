// The running animation of one area, and the timings that depend only on its area.
import { CELL_SIZE as C } from '../core/state';
import type { EffectArea } from './catalogue';
import { effectAreaCells, effectGeometry, type Vec } from './effectGeometry';
import type { Particle } from './particles';

export interface EffectInstance {
  v: EffectArea;
  /** Start on the animation frames' clock, ms. */
  t0: number;
  stay: boolean;
  ps: Particle[];
  /** Particles owed, fractional. */
  acc: number;
  /** Fixed for the instance's life: its ground pattern and runes. */
  seed: number;
  /** When a lasting zone was taken away. */
  end: number | null;
  /** Bolt flight time, ms. */
  T: number;
  /** A bolt's impact has started. */
  hit: boolean;
  arcs: [Vec, Vec][] | null;
  arcT: number;
  /** Last frame that drew its mark (lasting zones). */
  seen: number;
}

export const BOLT_MIN_MS = 240;
export const BOLT_MAX_MS = 700;

/** Fifteen cells a second, never under 240 ms nor over 700 ms. */
export function boltFlightTime(len: number): number {
  return Math.min(BOLT_MAX_MS, Math.max(BOLT_MIN_MS, (len / (15 * C)) * 1000));
}

export function newEffectInstance(v: EffectArea, t0: number, stay: boolean): EffectInstance {
  return {
    v, t0, stay, ps: [], acc: 0, seed: Math.floor(Math.random() * 1e9), end: null,
    T: v.sh === 'bolt' ? boltFlightTime(effectGeometry(v).len) : 0, hit: false, arcs: null, arcT: 0, seen: t0,
  };
}

/** Particles per second. */
export function emissionRate(inst: Pick<EffectInstance, 'v' | 'stay'>): number {
  const a = effectAreaCells(inst.v);
  return inst.stay ? Math.min(140, Math.max(40, a * 10)) : Math.min(320, Math.max(40, a * 36));
}
