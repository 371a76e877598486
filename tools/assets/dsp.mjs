// Small signal-processing kit for the sound recipes: a seeded random source (so that every run
// writes the same samples), filters, envelopes and a WAV writer.
import { writeFileSync } from 'node:fs';

export const SAMPLE_RATE = 44100;

/** mulberry32: a tiny, fast, seedable generator; returns numbers in [0, 1). */
export function makeRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const between = (rnd, lo, hi) => lo + (hi - lo) * rnd();
/** Log-uniform pick: even spread over octaves, which is how pitches and decay times are heard. */
export const logBetween = (rnd, lo, hi) => lo * Math.pow(hi / lo, rnd());

export function whiteNoise(rnd, n) {
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) out[i] = rnd() * 2 - 1;
  return out;
}

/**
 * Slowly wandering value in [-1, 1] that repeats every `cycle` samples: cosine-interpolated random
 * points about `period` seconds apart, one of them at sample `anchor`. The curve is flat at its
 * points, so a loop cut at anchor + k × cycle has the same level on both sides of the cut.
 */
export function wander(rnd, n, period, anchor, cycle) {
  const count = Math.max(1, Math.round(cycle / (period * SAMPLE_RATE)));
  const step = cycle / count;
  const points = Array.from({ length: count }, () => rnd() * 2 - 1);
  const point = (k) => points[((k % count) + count) % count];
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const x = (i - anchor) / step;
    const k = Math.floor(x);
    const f = (1 - Math.cos((x - k) * Math.PI)) / 2;
    out[i] = point(k) * (1 - f) + point(k + 1) * f;
  }
  return out;
}

/** RBJ biquad; `set` may be called between samples to sweep it. */
export class Biquad {
  constructor(type, freq, q = Math.SQRT1_2) {
    this.type = type;
    this.x1 = this.x2 = this.y1 = this.y2 = 0;
    this.set(freq, q);
  }

  set(freq, q = this.q) {
    this.q = q;
    const w = (2 * Math.PI * Math.min(freq, SAMPLE_RATE * 0.49)) / SAMPLE_RATE;
    const cos = Math.cos(w);
    const alpha = Math.sin(w) / (2 * q);
    let b0, b1, b2;
    if (this.type === 'lowpass') [b0, b1, b2] = [(1 - cos) / 2, 1 - cos, (1 - cos) / 2];
    else if (this.type === 'highpass') [b0, b1, b2] = [(1 + cos) / 2, -(1 + cos), (1 + cos) / 2];
    else [b0, b1, b2] = [alpha, 0, -alpha]; // band-pass, 0 dB at the centre
    const a0 = 1 + alpha;
    this.b0 = b0 / a0;
    this.b1 = b1 / a0;
    this.b2 = b2 / a0;
    this.a1 = (-2 * cos) / a0;
    this.a2 = (1 - alpha) / a0;
  }

  step(x) {
    const y = this.b0 * x + this.b1 * this.x1 + this.b2 * this.x2 - this.a1 * this.y1 - this.a2 * this.y2;
    this.x2 = this.x1;
    this.x1 = x;
    this.y2 = this.y1;
    this.y1 = y;
    return y;
  }
}

/** Runs a whole signal through a chain of filters, in place. */
export function filter(signal, ...filters) {
  for (let i = 0; i < signal.length; i++) {
    let v = signal[i];
    for (const f of filters) v = f.step(v);
    signal[i] = v;
  }
  return signal;
}

/** Adds `source` into `target` from sample `at`, scaled by `gain` (a number or a per-sample array). */
export function mixInto(target, source, gain = 1, at = 0) {
  const end = Math.min(target.length, at + source.length);
  for (let i = Math.max(0, at); i < end; i++) {
    target[i] += source[i - at] * (typeof gain === 'number' ? gain : gain[i]);
  }
  return target;
}

/** Poisson event times (seconds) with a mean `rate` per second over `seconds`. */
export function poissonTimes(rnd, rate, seconds) {
  const times = [];
  for (let t = -Math.log(1 - rnd()) / rate; t < seconds; t += -Math.log(1 - rnd()) / rate) times.push(t);
  return times;
}

export function rms(signal) {
  let sum = 0;
  for (const v of signal) sum += v * v;
  return Math.sqrt(sum / signal.length);
}

/**
 * Scales to a target RMS level (dBFS), then rounds the rare peaks above KNEE off towards CEILING
 * instead of clipping them; the headroom left is for the room sound added later.
 */
const KNEE = 0.8;
const CEILING = 0.95;
export function levelTo(signal, dbfs) {
  const gain = Math.pow(10, dbfs / 20) / rms(signal);
  for (let i = 0; i < signal.length; i++) {
    const v = signal[i] * gain;
    const a = Math.abs(v);
    signal[i] = a <= KNEE ? v : Math.sign(v) * (KNEE + (CEILING - KNEE) * Math.tanh((a - KNEE) / (CEILING - KNEE)));
  }
  return signal;
}

/** Mono 32-bit float WAV, which sox reads without loss. */
export function writeWav(path, signal) {
  const data = Buffer.alloc(signal.length * 4);
  for (let i = 0; i < signal.length; i++) data.writeFloatLE(signal[i], i * 4);
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(3, 20); // IEEE float
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(SAMPLE_RATE, 24);
  head.writeUInt32LE(SAMPLE_RATE * 4, 28);
  head.writeUInt16LE(4, 32);
  head.writeUInt16LE(32, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([head, data]));
}
