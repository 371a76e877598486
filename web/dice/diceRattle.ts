// The dice's rattle synthesized die by die, for when the recorded one is not there.
import { diceAudio, disconnectLater } from './diceSound';

const MAX_SYNTH_DICE = 4;
const MAX_BOUNCES = 9;
const BURST_SECONDS = 0.045;

/** 45 ms of white noise falling off quadratically: one hit of a die. */
function burstBuffer(ctx: BaseAudioContext, random: () => number): AudioBuffer {
  const n = Math.max(1, Math.round(ctx.sampleRate * BURST_SECONDS));
  const buffer = ctx.createBuffer(1, n, ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let k = 0; k < n; k++) data[k] = (random() * 2 - 1) * (1 - k / n) ** 2;
  return buffer;
}

/** Synthesizes the rattle of `count` dice (at most four are heard); returns the number synthesized. */
export function synthesizeRattle(ctx: BaseAudioContext, count: number | undefined, random: () => number = Math.random): number {
  const start = ctx.currentTime + 0.02;
  const master = ctx.createGain();
  master.gain.value = diceAudio.vol;
  master.connect(ctx.destination);
  const burst = burstBuffer(ctx, random);
  const dice = Math.min(MAX_SYNTH_DICE, Math.max(1, Math.floor(Number(count)) || 1));
  for (let i = 0; i < dice; i++) {
    let t = start + 0.04 * i + 0.05 * random();
    let gap = 0.11 + 0.05 * random();
    let a = 0.9;
    for (let bounce = 0; bounce < MAX_BOUNCES && a > 0.05; bounce++) {
      const src = ctx.createBufferSource();
      src.buffer = burst;
      const band = ctx.createBiquadFilter();
      band.type = 'bandpass';
      band.frequency.value = 1700 + 1800 * random();
      band.Q.value = 3.5;
      const g = ctx.createGain();
      g.gain.setValueAtTime(0.8 * a, t);
      g.gain.exponentialRampToValueAtTime(0.001, t + 0.05);
      src.connect(band).connect(g).connect(master);
      src.start(t);
      src.stop(t + 0.06);
      const knock = ctx.createOscillator();
      knock.type = 'triangle';
      knock.frequency.value = 180 + 60 * random();
      const kg = ctx.createGain();
      kg.gain.setValueAtTime(0.25 * a, t);
      kg.gain.exponentialRampToValueAtTime(0.001, t + 0.08);
      knock.connect(kg).connect(master);
      knock.start(t);
      knock.stop(t + 0.1);
      t += gap;
      gap *= 0.72;
      a *= 0.68;
    }
  }
  disconnectLater(master);
  return dice;
}
