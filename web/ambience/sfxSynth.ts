// The built-in effects, synthesized: each part is noise or an oscillator shaped by a filter and
// an envelope. Everything takes its context and output, so a test can render it offline.

export const NOISE_SECONDS = 2;
/** An effect's graph is let go after this long. */
export const SFX_LIFETIME_MS = 6000;
const SFX_LEAD = 0.01;
const FLOOR = 0.0001;

export interface SynthContext {
  ctx: BaseAudioContext;
  out: AudioNode;
  noise: AudioBuffer;
  random: () => number;
}

/** A mono buffer of white noise, uniform from −1 to 1. */
export function makeNoise(ctx: BaseAudioContext, random: () => number = Math.random): AudioBuffer {
  const buffer = ctx.createBuffer(1, Math.round(ctx.sampleRate * NOISE_SECONDS), ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = random() * 2 - 1;
  return buffer;
}

/** A gain that rises exponentially from silence to p in a seconds and falls back in r seconds. */
function envelope(sc: SynthContext, a: number, p: number, r: number, start: number): GainNode {
  const g = sc.ctx.createGain();
  g.gain.setValueAtTime(FLOOR, start);
  g.gain.exponentialRampToValueAtTime(p, start + a);
  g.gain.exponentialRampToValueAtTime(FLOOR, start + a + r);
  return g;
}

function noise(sc: SynthContext, d: number, start: number): AudioBufferSourceNode {
  const src = sc.ctx.createBufferSource();
  src.buffer = sc.noise;
  src.loop = true;
  src.start(start);
  src.stop(start + d);
  return src;
}

function osc(sc: SynthContext, type: OscillatorType, f: number, s: number, d: number): OscillatorNode {
  const o = sc.ctx.createOscillator();
  o.type = type;
  o.frequency.setValueAtTime(f, s);
  o.start(s);
  o.stop(s + d);
  return o;
}

function filter(sc: SynthContext, type: BiquadFilterType, f: number, q?: number): BiquadFilterNode {
  const node = sc.ctx.createBiquadFilter();
  node.type = type;
  node.frequency.value = f;
  if (q !== undefined) node.Q.value = q;
  return node;
}

/** Connects the nodes in a row, the last into the effect's output. */
function chain(sc: SynthContext, ...nodes: AudioNode[]): void {
  nodes.reduce((from, to) => from.connect(to));
  nodes[nodes.length - 1].connect(sc.out);
}

const partials = (sc: SynthContext, s: number, freqs: number[], d: number, a: number, peak: number, r: number) =>
  freqs.forEach((f, i) => chain(sc, osc(sc, 'sine', f, s, d), envelope(sc, a, peak / (i + 1), r, s)));

const EFFECTS: Record<string, (sc: SynthContext, s: number) => void> = {
  thunder(sc, s) {
    const low = filter(sc, 'lowpass', 1200);
    low.frequency.setValueAtTime(1400, s);
    low.frequency.exponentialRampToValueAtTime(90, s + 3);
    chain(sc, noise(sc, 4.5, s), low, envelope(sc, 0.04, 1.2, 3.8, s));
    chain(sc, noise(sc, 0.4, s), filter(sc, 'highpass', 1500), envelope(sc, 0.005, 0.5, 0.3, s));
  },
  sword(sc, s) {
    partials(sc, s, [1310, 2870, 4120, 5530], 1.6, 0.002, 0.28, 1.3);
    chain(sc, noise(sc, 0.08, s), filter(sc, 'bandpass', 4200, 1.5), envelope(sc, 0.002, 0.6, 0.06, s));
  },
  door(sc, s) {
    const creak = osc(sc, 'sawtooth', 70, s, 1.3);
    const curve = Float32Array.from({ length: 24 }, () => 55 + sc.random() * 45);
    creak.frequency.setValueCurveAtTime(curve, s, 1.2);
    chain(sc, creak, filter(sc, 'bandpass', 900, 6), envelope(sc, 0.15, 0.35, 1, s));
    const thud = s + 1.2;
    chain(sc, noise(sc, 0.25, thud), filter(sc, 'lowpass', 220), envelope(sc, 0.005, 0.9, 0.2, thud));
  },
  explosion(sc, s) {
    const low = filter(sc, 'lowpass', 2200);
    low.frequency.setValueAtTime(2200, s);
    low.frequency.exponentialRampToValueAtTime(60, s + 1.6);
    chain(sc, noise(sc, 2.2, s), low, envelope(sc, 0.01, 1.1, 1.9, s));
    const sub = osc(sc, 'sine', 60, s, 1.6);
    sub.frequency.exponentialRampToValueAtTime(28, s + 1.4);
    chain(sc, sub, envelope(sc, 0.01, 0.9, 1.4, s));
  },
  bell(sc, s) {
    partials(sc, s, [1, 2, 2.76, 5.4].map((m) => 440 * m), 3.5, 0.004, 0.3, 3.2);
  },
  magic(sc, s) {
    const env = envelope(sc, 0.03, 0.25, 0.8, s);
    for (const [type, f] of [['triangle', 400], ['sine', 800]] as const) {
      const o = osc(sc, type, f, s, 1.2);
      o.frequency.exponentialRampToValueAtTime(f * 4, s + 0.6);
      o.connect(env);
    }
    env.connect(sc.out);
    const delay = sc.ctx.createDelay();
    delay.delayTime.value = 0.12;
    const feedback = sc.ctx.createGain();
    feedback.gain.value = 0.45;
    env.connect(delay);
    delay.connect(feedback);
    feedback.connect(delay);
    delay.connect(sc.out);
  },
  dice(sc, s) {
    const n = 6 + Math.floor(sc.random() * 4);
    for (let l = 0; l < n; l++) {
      const t = s + sc.random() * 0.55 + 0.03 * l;
      const band = filter(sc, 'bandpass', 2400 + sc.random() * 2400, 2);
      chain(sc, noise(sc, 0.05, t), band, envelope(sc, 0.002, 0.5 * (1 - l / n) + 0.1, 0.035, t));
    }
  },
};

export function isSynthesizedSfx(id: string): boolean {
  return Object.hasOwn(EFFECTS, id);
}

/**
 * Plays a built-in effect into `dest` from now + 10 ms through one gain node, which is let go
 * after six seconds. Returns that node (for tests), or null for an unknown effect.
 */
export function synthesizeSfx(ctx: BaseAudioContext, dest: AudioNode, noiseBuffer: AudioBuffer, id: string, random: () => number = Math.random): GainNode | null {
  const effect = Object.hasOwn(EFFECTS, id) ? EFFECTS[id] : undefined;
  if (!effect) return null;
  const out = ctx.createGain();
  out.connect(dest);
  effect({ ctx, out, noise: noiseBuffer, random }, ctx.currentTime + SFX_LEAD);
  setTimeout(() => {
    try {
      out.disconnect();
    } catch {
      // Already let go.
    }
  }, SFX_LIFETIME_MS);
  return out;
}
