// The sound modules alone, bundled into a blank page of the test server, where `window.audioLab`
// renders them into offline contexts and measures what they play.
import { state } from '../core/state';
import { applySceneSound, soundEngine, startAudio } from '../ambience/soundEngine';
import { makeNoise, synthesizeSfx } from '../ambience/sfxSynth';
import { diceAudio } from '../dice/diceSound';
import { synthesizeRattle } from '../dice/diceRattle';
import { playCritSound, playFanfare, playKnell } from '../dice/critSounds';

/** Magnitude of one frequency over a stretch of samples (Goertzel). */
function magnitude(data: Float32Array, rate: number, f: number, from: number, length: number): number {
  const w = (2 * Math.PI * f) / rate;
  const c = 2 * Math.cos(w);
  let s1 = 0;
  let s2 = 0;
  for (let i = from; i < Math.min(data.length, from + length); i++) {
    const s0 = data[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return Math.sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / length;
}

/** Frequencies whose magnitude is a local peak above a tenth of the strongest, in 2 Hz steps. */
function spectralPeaks(data: Float32Array, rate: number, lo: number, hi: number, from: number, length: number): number[] {
  const freqs: number[] = [];
  const mags: number[] = [];
  for (let f = lo; f <= hi; f += 2) {
    freqs.push(f);
    mags.push(magnitude(data, rate, f, from, length));
  }
  const top = Math.max(...mags);
  return freqs.filter((_, i) => i > 0 && i < mags.length - 1 && mags[i] > top / 10 && mags[i] >= mags[i - 1] && mags[i] > mags[i + 1]);
}

/** Times (s) at which the energy in 5 ms windows rises above a fraction of its peak after lying under it. */
function onsets(data: Float32Array, rate: number, fraction: number): number[] {
  const win = Math.round(rate * 0.005);
  const rms: number[] = [];
  for (let i = 0; i + win <= data.length; i += win) {
    let sum = 0;
    for (let j = i; j < i + win; j++) sum += data[j] * data[j];
    rms.push(Math.sqrt(sum / win));
  }
  const top = Math.max(...rms);
  const out: number[] = [];
  let below = true;
  rms.forEach((r, i) => {
    if (below && r > top * fraction) {
      out.push((i * win) / rate);
      below = false;
    } else if (r < top * fraction * 0.5) {
      below = true;
    }
  });
  return out;
}

/** The first time (s) at which a frequency's magnitude in 20 ms windows passes a fraction of its peak. */
function toneOnset(data: Float32Array, rate: number, f: number, fraction: number): number {
  const win = Math.round(rate * 0.02);
  const hop = Math.round(rate * 0.002);
  const mags: number[] = [];
  for (let i = 0; i + win <= data.length; i += hop) mags.push(magnitude(data, rate, f, i, win));
  const top = Math.max(...mags);
  return ((mags.findIndex((m) => m > top * fraction) * hop + win / 2) / rate);
}

function energyShareBelow(data: Float32Array, rate: number, cut: number, from: number): number {
  let low = 0;
  let all = 0;
  const length = Math.round(rate * 0.25);
  for (let start = from; start + length <= data.length; start += length) {
    for (let f = 10; f < rate / 2; f += 10) {
      const m = magnitude(data, rate, f, start, length) ** 2;
      all += m;
      if (f < cut) low += m;
    }
  }
  return low / all;
}

async function render(seconds: number, rate: number, play: (ctx: OfflineAudioContext) => void | Promise<void>): Promise<Float32Array> {
  const ctx = new OfflineAudioContext(1, Math.round(seconds * rate), rate);
  await play(ctx);
  return (await ctx.startRendering()).getChannelData(0);
}

function seeded(seed: number): () => number {
  let s = seed;
  return () => {
    s = (s * 1664525 + 1013904223) % 4294967296;
    return s / 4294967296;
  };
}

function renderEffect(id: string, seconds: number, rate: number, random: () => number = Math.random): Promise<Float32Array> {
  return render(seconds, rate, (ctx) => {
    synthesizeSfx(ctx, ctx.destination, makeNoise(ctx), id, random);
  });
}

/** The peaks that the gain envelopes of an effect are asked to reach, in the order asked. */
async function envelopePeaks(id: string, random: () => number): Promise<number[]> {
  const peaks: number[] = [];
  const original = AudioParam.prototype.exponentialRampToValueAtTime;
  AudioParam.prototype.exponentialRampToValueAtTime = function (value: number, time: number) {
    if (value > 0.001) peaks.push(value);
    return original.call(this, value, time);
  };
  try {
    await renderEffect(id, 0.1, 8000, random);
  } finally {
    AudioParam.prototype.exponentialRampToValueAtTime = original;
  }
  return peaks;
}

Object.assign(window, {
  audioLab: {
    state, soundEngine, startAudio, applySceneSound, makeNoise, synthesizeSfx, diceAudio, synthesizeRattle,
    playCritSound, playFanfare, playKnell, render, renderEffect, envelopePeaks, seeded,
    magnitude, spectralPeaks, onsets, toneOnset, energyShareBelow,
  },
});
