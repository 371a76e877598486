// Prints, for each decoded loop (16-bit mono WAV), what makes a seam audible: the level just
// before and just after the wrap-around, and the step across it against the signal's own steps.
// Usage: node seam-report.mjs FILE.wav...
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';

function readPcm16(path) {
  const bytes = readFileSync(path);
  let pos = 12;
  while (bytes.toString('latin1', pos, pos + 4) !== 'data') pos += 8 + bytes.readUInt32LE(pos + 4);
  const count = bytes.readUInt32LE(pos + 4) / 2;
  const samples = new Float32Array(count);
  for (let i = 0; i < count; i++) samples[i] = bytes.readInt16LE(pos + 8 + i * 2) / 32768;
  return { rate: bytes.readUInt32LE(24), samples };
}

/** Median of the 50 ms RMS levels over a stretch: the steady bed, not the drops and crackles on it. */
function bedLevel(samples, rate, from, to) {
  const size = Math.round(rate * 0.05);
  const levels = [];
  for (let i = from; i + size <= to; i += size) levels.push(rmsOf(samples, i, i + size));
  return levels.sort((a, b) => a - b)[levels.length >> 1];
}

const db = (v) => (20 * Math.log10(v)).toFixed(1);

function rmsOf(samples, from, to) {
  let sum = 0;
  for (let i = from; i < to; i++) sum += samples[i] * samples[i];
  return Math.sqrt(sum / (to - from));
}

const pct = (ratio) => `${((ratio - 1) * 100).toFixed(1)} %`;

for (const path of process.argv.slice(2)) {
  const { rate, samples } = readPcm16(path);
  const n = samples.length;
  // the loop played twice over, so that windows may straddle the cut
  const twice = new Float32Array(2 * n);
  twice.set(samples);
  twice.set(samples, n);
  const steps = Array.from({ length: n - 1 }, (_, i) => Math.abs(samples[i + 1] - samples[i])).sort((a, b) => a - b);
  const seamStep = Math.abs(samples[0] - samples[n - 1]);
  const level = (from) => rmsOf(twice, from, from + rate);
  const bed = (from) => bedLevel(twice, rate, from, from + 2 * rate);
  // the same comparisons at every whole second elsewhere: how much the sound itself moves
  const spread = (measure, width) => {
    const changes = [];
    for (let s = width; s + width <= n / rate - width; s++) changes.push(Math.abs(measure(s * rate) / measure((s - width) * rate) - 1));
    return changes.sort((a, b) => a - b)[Math.floor(changes.length * 0.5)];
  };
  console.log(
    `${basename(path)}: ${(n / rate).toFixed(4)} s, RMS ${db(rmsOf(samples, 0, n))} dBFS\n` +
      `  1 s windows: before the cut ${db(level(n - rate))}, across it ${db(level(n - rate / 2))}, after it ${db(level(n))} dBFS` +
      ` (after/before ${pct(level(n) / level(n - rate))}, across/before ${pct(level(n - rate / 2) / level(n - rate))};` +
      ` neighbouring seconds elsewhere differ by ${(spread(level, 1) * 100).toFixed(1)} % in median)\n` +
      `  steady bed, 2 s: before ${db(bed(n - 2 * rate))}, after ${db(bed(n))} dBFS (${pct(bed(n) / bed(n - 2 * rate))};` +
      ` elsewhere ${(spread(bed, 2) * 100).toFixed(1)} % in median)\n` +
      `  step across the cut ${seamStep.toFixed(4)}; steps elsewhere: median ${steps[n >> 1].toFixed(4)}, 99th percentile ${steps[Math.floor(n * 0.99)].toFixed(4)}`,
  );
}
