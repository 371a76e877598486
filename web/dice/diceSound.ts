// Dice sounds: the recorded rattle when the page's sample loads, else one synthesized per die.
// A setting of this browser ("tb-sfx"), on unless switched off here.
import { queryElement } from '../core/helpers';
import { showToast } from '../core/toast';
import { createAudioContext } from '../core/audio';

export const SFX_KEY = 'tb-sfx';
const SAMPLE_FILE = '/sons/des.mp3';
const MAX_SYNTH_DICE = 4;
const MAX_BOUNCES = 9;
const BURST_SECONDS = 0.045;
const GRAPH_LIFETIME_MS = 2500;

function storedSwitch(): boolean {
  try {
    return localStorage.getItem(SFX_KEY) !== '0';
  } catch {
    return true;
  }
}

/** The page's dice audio; a test may put an offline context in `ctx`. */
export const diceAudio: { ctx: BaseAudioContext | null; on: boolean; vol: number } = { ctx: null, on: storedSwitch(), vol: 0.55 };

const sample: { buffer: AudioBuffer | null; loading: boolean } = { buffer: null, loading: false };

/** The context, created on first need and resumed when the platform suspended it; null while dice sounds are off. */
export function getAudioContext(): BaseAudioContext | null {
  if (!diceAudio.on) return null;
  diceAudio.ctx ??= createAudioContext();
  const ctx = diceAudio.ctx;
  if (ctx?.state === 'suspended' && 'resume' in ctx) void (ctx as AudioContext).resume().catch(() => {});
  return ctx;
}

/** Fetches and decodes the sample once at a time; a failure lets the next sound try again. */
export function loadDiceSample(ctx: BaseAudioContext): void {
  if (sample.buffer || sample.loading) return;
  sample.loading = true;
  fetch(SAMPLE_FILE)
    .then((response) => {
      if (!response.ok) throw new Error(String(response.status));
      return response.arrayBuffer();
    })
    .then((bytes) => ctx.decodeAudioData(bytes))
    .then((buffer) => {
      sample.buffer = buffer;
    })
    .catch(() => {
      sample.loading = false;
    });
}

function disconnectLater(node: AudioNode): void {
  setTimeout(() => {
    try {
      node.disconnect();
    } catch {
      // Already let go.
    }
  }, GRAPH_LIFETIME_MS);
}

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

export function playDiceSound(count: number): void {
  const ctx = getAudioContext();
  if (!ctx) return;
  loadDiceSample(ctx);
  if (!sample.buffer) {
    synthesizeRattle(ctx, count);
    return;
  }
  const src = ctx.createBufferSource();
  src.buffer = sample.buffer;
  src.playbackRate.value = 0.94 + 0.12 * Math.random();
  const g = ctx.createGain();
  g.gain.value = Math.min(1, diceAudio.vol * 1.3);
  src.connect(g).connect(ctx.destination);
  src.start();
  disconnectLater(g);
}

export function refreshSoundButtons(): void {
  const button = queryElement('#sfxBtn');
  if (button) {
    button.setAttribute('aria-pressed', String(diceAudio.on));
    button.title = diceAudio.on ? 'Couper les sons des dés' : 'Activer les sons des dés';
  }
  const box = queryElement<HTMLInputElement>('#gsSfx');
  if (box) box.checked = diceAudio.on;
}

export function setDiceSounds(on: boolean): void {
  diceAudio.on = on;
  try {
    localStorage.setItem(SFX_KEY, on ? '1' : '0');
  } catch {
    // The switch still holds for this page.
  }
  if (on) getAudioContext();
  refreshSoundButtons();
}

/** The chat header's switch, with a toast and a one-die sample. */
function toggleDiceSounds(): void {
  setDiceSounds(!diceAudio.on);
  showToast(diceAudio.on ? 'Sons des dés activés' : 'Sons des dés coupés');
  if (diceAudio.on) setTimeout(() => playDiceSound(1), 50);
}

/** Browsers allow audio after a gesture: the first press anywhere readies the context and the sample. */
export function bindDiceSound(): void {
  window.addEventListener(
    'pointerdown',
    () => {
      if (!diceAudio.on || diceAudio.ctx) return;
      const ctx = getAudioContext();
      if (ctx) loadDiceSample(ctx);
    },
    { capture: true, once: true },
  );
  queryElement('#sfxBtn')?.addEventListener('click', toggleDiceSounds);
  // The settings dialog's check box is drawn later: one delegated listener serves it.
  document.addEventListener('change', (event) => {
    const box = event.target as HTMLInputElement | null;
    if (box?.id !== 'gsSfx') return;
    setDiceSounds(box.checked);
    playDiceSound(2);
  });
  refreshSoundButtons();
}
