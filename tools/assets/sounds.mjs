// Writes the dry mixes of the ambience loops and of the dice rattle as WAV files.
// Usage: node sounds.mjs FOLDER LEAD LOOP FOLD — every loop is rendered LEAD + LOOP + FOLD seconds
// long; make-all.sh then adds room sound with sox, cuts the lead-in, folds the tail over the head
// and encodes. Slow swells repeat every LOOP seconds, so the fold joins like with like.
import { join } from 'node:path';
import {
  SAMPLE_RATE, Biquad, between, filter, levelTo, logBetween, makeRandom, mixInto, poissonTimes,
  wander, whiteNoise, writeWav,
} from './dsp.mjs';

const [folder, ...timing] = process.argv.slice(2);
const [LEAD_SECONDS, LOOP_SECONDS, FOLD_SECONDS] = timing.map(Number);
const TOTAL_SECONDS = LEAD_SECONDS + LOOP_SECONDS + FOLD_SECONDS;
const N = TOTAL_SECONDS * SAMPLE_RATE;
const AMBIENCE_DBFS = -21;

const at = (seconds) => Math.round(seconds * SAMPLE_RATE);

/** A slow swell in [-1, 1] that repeats with the loop and is level at the loop's cut. */
const drift = (rnd, period) => wander(rnd, N, period, at(LEAD_SECONDS), at(LOOP_SECONDS));

/** Noise through a chain of filters, scaled by `gain` (a number or a per-sample array). */
function noiseLayer(rnd, filters, gain) {
  return mixInto(new Float32Array(N), filter(whiteNoise(rnd, N), ...filters), gain);
}

/** Maps a wander() curve from [-1, 1] to [lo, hi]. */
function span(curve, lo, hi) {
  return curve.map((v) => lo + ((v + 1) / 2) * (hi - lo));
}

/** A damped sine whose pitch glides from f0 by `rise` octaves with time constant `glide` (s). */
function addPing(out, start, { f0, decay, amp, rise = 0, glide = 0.01, attack = 0.0005 }) {
  const len = Math.min(at(decay * 7), out.length - start);
  let phase = 0;
  for (let i = 0; i < len; i++) {
    const t = i / SAMPLE_RATE;
    const f = f0 * Math.pow(2, rise * (1 - Math.exp(-t / glide)));
    phase += (2 * Math.PI * f) / SAMPLE_RATE;
    const env = Math.min(1, t / attack) * Math.exp(-t / decay);
    out[start + i] += amp * env * Math.sin(phase);
  }
}

/** A burst of noise with an exponential decay, band-limited by a fresh filter. */
function addBurst(out, rnd, start, { decay, amp, filters }) {
  const len = Math.min(at(decay * 6), out.length - start);
  for (let i = 0; i < len; i++) {
    let v = (rnd() * 2 - 1) * Math.exp(-i / SAMPLE_RATE / decay);
    for (const f of filters) v = f.step(v);
    out[start + i] += amp * v;
  }
}

function rain(rnd) {
  const swell = span(drift(rnd, 6), 0.8, 1.1);
  const out = noiseLayer(rnd, [new Biquad('highpass', 450), new Biquad('lowpass', 7000), new Biquad('lowpass', 9000)], swell.map((g) => g * 0.2));
  mixInto(out, noiseLayer(rnd, [new Biquad('lowpass', 300), new Biquad('lowpass', 300)], 0.5), swell);
  // countless small drops close by, then fewer fat ones landing on leaves and stone
  for (const t of poissonTimes(rnd, 160, TOTAL_SECONDS)) {
    addPing(out, at(t), { f0: logBetween(rnd, 2200, 7500), decay: logBetween(rnd, 0.0008, 0.003), amp: 0.12 * Math.pow(rnd(), 2) });
  }
  for (const t of poissonTimes(rnd, 7, TOTAL_SECONDS)) {
    const f0 = logBetween(rnd, 900, 3200);
    addBurst(out, rnd, at(t), { decay: 0.004, amp: between(rnd, 0.08, 0.25), filters: [new Biquad('bandpass', f0 * 1.5, 1.2)] });
    addPing(out, at(t + 0.002), { f0, decay: logBetween(rnd, 0.006, 0.02), amp: between(rnd, 0.05, 0.2), rise: 0.5, glide: 0.006 });
  }
  return levelTo(out, AMBIENCE_DBFS);
}

function wind(rnd) {
  const slow = drift(rnd, 12);
  const gust = drift(rnd, 4.5).map((v, i) => v * 0.7 + 0.3 * slow[i]);
  const strength = gust.map((v) => 0.35 + 0.65 * Math.pow((v + 1) / 2, 1.5));
  const howl = new Biquad('bandpass', 400, 2.5);
  const whistle = new Biquad('bandpass', 900, 9);
  const lift = new Biquad('highpass', 90);
  const shade = new Biquad('lowpass', 2500);
  const veer = drift(rnd, 2.2);
  const out = new Float32Array(N);
  for (let i = 0; i < N; i++) {
    // the howl rises in pitch as a gust strengthens, as wind does around a corner
    if (i % 32 === 0) {
      howl.set(260 * Math.pow(2, 1.3 * strength[i] + 0.25 * veer[i]), 2.5);
      whistle.set(820 * Math.pow(2, 1.1 * strength[i] + 0.2 * veer[i]), 9);
    }
    const w = rnd() * 2 - 1;
    out[i] = strength[i] * (0.9 * howl.step(w) + 0.45 * Math.pow(strength[i], 2) * whistle.step(w) + 0.12 * shade.step(lift.step(w)));
  }
  mixInto(out, noiseLayer(rnd, [new Biquad('lowpass', 110), new Biquad('lowpass', 110)], 1.4), strength);
  return levelTo(out, AMBIENCE_DBFS);
}

function fire(rnd) {
  const flicker = span(drift(rnd, 0.35), 0.6, 1.2);
  const out = noiseLayer(rnd, [new Biquad('lowpass', 170), new Biquad('lowpass', 170)], flicker.map((g) => g * 2.2));
  mixInto(out, noiseLayer(rnd, [new Biquad('bandpass', 700, 0.7)], 0.05), flicker);
  mixInto(out, noiseLayer(rnd, [new Biquad('highpass', 3000), new Biquad('lowpass', 10000)], span(drift(rnd, 0.5), 0.01, 0.045)));
  const crackle = (t, scale) => addBurst(out, rnd, at(t), {
    decay: logBetween(rnd, 0.0002, 0.0012),
    amp: scale * Math.pow(rnd(), 2.2),
    filters: [new Biquad('highpass', logBetween(rnd, 700, 3000))],
  });
  // crackles come in clusters as pockets of sap burst, over a sparse steady ticking
  for (const t of poissonTimes(rnd, 9, TOTAL_SECONDS)) crackle(t, 0.6);
  for (const t0 of poissonTimes(rnd, 0.7, TOTAL_SECONDS)) {
    const spread = between(rnd, 0.15, 0.7);
    const count = Math.round(between(rnd, 6, 28));
    for (let k = 0; k < count; k++) crackle(t0 + spread * Math.pow(rnd(), 1.5), 0.9);
  }
  for (const t of poissonTimes(rnd, 1.2, TOTAL_SECONDS)) {
    addPing(out, at(t), { f0: logBetween(rnd, 900, 2600), decay: logBetween(rnd, 0.002, 0.006), amp: between(rnd, 0.2, 0.6) });
  }
  for (const t of poissonTimes(rnd, 0.12, TOTAL_SECONDS)) {
    addBurst(out, rnd, at(t), { decay: 0.012, amp: between(rnd, 0.8, 1.4), filters: [new Biquad('bandpass', logBetween(rnd, 400, 900), 1.5)] });
  }
  return levelTo(out, AMBIENCE_DBFS - 1);
}

function cave(rnd) {
  const air = span(drift(rnd, 7), 0.6, 1);
  const out = noiseLayer(rnd, [new Biquad('lowpass', 80), new Biquad('lowpass', 80)], air.map((g) => g * 3));
  mixInto(out, noiseLayer(rnd, [new Biquad('bandpass', 240, 1.2)], 0.05), air);
  // a few drip spots, each with its own pitch and slightly irregular rhythm
  const spots = Array.from({ length: 6 }, () => ({
    f0: logBetween(rnd, 700, 1900),
    period: between(rnd, 1.4, 5),
    amp: between(rnd, 0.15, 0.6),
  }));
  for (const spot of spots) {
    for (let t = between(rnd, 0, spot.period); t < TOTAL_SECONDS; t += spot.period * between(rnd, 0.85, 1.15)) {
      addPing(out, at(t), {
        f0: spot.f0 * between(rnd, 0.95, 1.05),
        decay: between(rnd, 0.02, 0.035),
        amp: spot.amp * between(rnd, 0.8, 1),
        rise: between(rnd, 0.8, 1.3),
        glide: between(rnd, 0.008, 0.015),
        attack: 0.001,
      });
    }
  }
  return levelTo(out, AMBIENCE_DBFS - 2);
}

function river(rnd) {
  const surge = span(drift(rnd, 2.5), 0.8, 1.15);
  const out = noiseLayer(rnd, [new Biquad('highpass', 120), new Biquad('lowpass', 1600)], surge.map((g) => g * 0.25));
  mixInto(out, noiseLayer(rnd, [new Biquad('bandpass', 500, 0.9)], 0.14), surge);
  mixInto(out, noiseLayer(rnd, [new Biquad('highpass', 2500), new Biquad('lowpass', 7000)], 0.05), surge);
  mixInto(out, noiseLayer(rnd, [new Biquad('lowpass', 160), new Biquad('lowpass', 160)], 0.8), surge);
  // babbling: many small bubbles whose pitch rises as they close, denser when the water surges
  for (const t of poissonTimes(rnd, 140, TOTAL_SECONDS)) {
    const idx = Math.min(N - 1, at(t));
    if (rnd() > (surge[idx] - 0.6) * 1.8) continue;
    addPing(out, idx, {
      f0: logBetween(rnd, 280, 1500),
      decay: logBetween(rnd, 0.006, 0.025),
      amp: 0.3 * Math.pow(rnd(), 1.5),
      rise: between(rnd, 0.3, 1.2),
      glide: 0.02,
      attack: 0.002,
    });
  }
  return levelTo(out, AMBIENCE_DBFS);
}

/** One cricket: chirps of a few pulses on a steady pitch, sometimes falling silent for a while. */
function addCricket(out, rnd, { freq, period, pulses, amp }) {
  const pulseLength = 0.013;
  const pulseGap = 0.026;
  let resting = 0;
  for (let t = between(rnd, 0, period); t < TOTAL_SECONDS; t += period * between(rnd, 0.97, 1.03)) {
    if (resting > 0) {
      resting -= 1;
      continue;
    }
    if (rnd() < 0.02) resting = Math.round(between(rnd, 3, 12));
    for (let p = 0; p < pulses; p++) {
      const start = at(t + p * pulseGap);
      const len = Math.min(at(pulseLength), out.length - start);
      const a = amp * (p === pulses - 1 ? 0.8 : 1);
      for (let i = 0; i < len; i++) {
        const s = i / len;
        const env = Math.pow(Math.sin(Math.PI * s), 2);
        const ph = 2 * Math.PI * freq * (1 - 0.01 * s) * (i / SAMPLE_RATE);
        out[start + i] += a * env * (Math.sin(ph) + 0.12 * Math.sin(2 * ph));
      }
    }
  }
}

/** A distant owl: a soft hoot, a pause, then a quavering double hoot. */
function addOwl(out, start, amp) {
  const notes = [[0, 0.45], [0.95, 0.16], [1.2, 0.6]];
  for (const [offset, length] of notes) {
    const first = at(offset) + start;
    const len = at(length);
    let phase = 0;
    for (let i = 0; i < len && first + i < out.length; i++) {
      const s = i / len;
      const env = Math.min(1, s / 0.15) * Math.min(1, (1 - s) / 0.35);
      const f = 390 * (1 - 0.06 * s) * (1 + 0.006 * Math.sin(2 * Math.PI * 6 * (i / SAMPLE_RATE)));
      phase += (2 * Math.PI * f) / SAMPLE_RATE;
      out[first + i] += amp * env * (Math.sin(phase) + 0.08 * Math.sin(2 * phase));
    }
  }
}

function night(rnd) {
  const out = noiseLayer(rnd, [new Biquad('highpass', 70), new Biquad('lowpass', 500)], span(drift(rnd, 6), 0.06, 0.14));
  const near = [
    { freq: 4400, period: 0.62, pulses: 3, amp: 0.2 },
    { freq: 4850, period: 0.81, pulses: 4, amp: 0.12 },
    { freq: 4050, period: 0.55, pulses: 3, amp: 0.07 },
  ];
  for (const cricket of near) addCricket(out, rnd, cricket);
  // a field of faint crickets further off
  for (let k = 0; k < 14; k++) {
    addCricket(out, rnd, {
      freq: between(rnd, 3800, 5200),
      period: between(rnd, 0.45, 0.95),
      pulses: Math.round(between(rnd, 2, 4)),
      amp: between(rnd, 0.008, 0.025),
    });
  }
  addOwl(out, at(TOTAL_SECONDS * 0.3), 0.09);
  addOwl(out, at(TOTAL_SECONDS * 0.7), 0.06);
  return levelTo(out, AMBIENCE_DBFS - 3);
}

/** Three dice thrown on a wooden table: hard first landings, bounces closing up, a short roll. */
function dice(rnd) {
  const out = new Float32Array(at(1.6));
  const impact = (t, a, hard) => {
    const start = at(t);
    const pitch = logBetween(rnd, 2100, 3300);
    addBurst(out, rnd, start, { decay: 0.0012, amp: 0.9 * a, filters: [new Biquad('bandpass', logBetween(rnd, 3000, 5500), 1.3)] });
    for (const [ratio, share] of [[1, 0.35], [1.59, 0.22], [2.37, 0.14]]) {
      addPing(out, start, { f0: pitch * ratio, decay: logBetween(rnd, 0.005, 0.011), amp: a * share });
    }
    // the table answers the heavier hits with a dull knock
    addPing(out, start, { f0: logBetween(rnd, 140, 230), decay: 0.03, amp: a * (hard ? 0.9 : 0.35), attack: 0.001 });
    addBurst(out, rnd, start, { decay: 0.008, amp: a * 0.3, filters: [new Biquad('bandpass', logBetween(rnd, 550, 900), 1.2)] });
  };
  for (let d = 0; d < 3; d++) {
    let t = 0.004 + d * 0.045 + between(rnd, 0, 0.03) * Math.sign(d);
    let gap = between(rnd, 0.1, 0.14);
    let a = between(rnd, 0.8, 1);
    for (let bounce = 0; bounce < 6; bounce++) {
      impact(t, a, bounce < 2);
      t += gap;
      gap *= 0.68;
      a *= 0.62;
    }
    // the die tumbles over its edges before it settles
    for (let k = 0; k < 5; k++) {
      t += between(rnd, 0.03, 0.06);
      impact(t, a * between(rnd, 0.6, 1.4), false);
      a *= 0.8;
    }
  }
  for (const t of [0.16, 0.27, 0.33]) impact(t + between(rnd, 0, 0.03), 0.35, false); // dice knocking into each other
  const norm = Math.max(...out.map(Math.abs));
  return out.map((v) => (0.8 * v) / norm);
}

const RECIPES = { pluie: rain, vent: wind, feu: fire, grotte: cave, riviere: river, nuit: night, des: dice };

for (const [index, [name, recipe]] of Object.entries(RECIPES).entries()) {
  writeWav(join(folder, `${name}.wav`), recipe(makeRandom(0x7e55a + index * 977)));
}
