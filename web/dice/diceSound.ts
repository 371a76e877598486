// Dice sounds: the recorded rattle when the page's sample loads, else one synthesized per die.
// A setting of this browser ("tb-sfx"), on unless switched off here. The synthesis comes as a
// file of its own, fetched when the page's audio is first readied.
import { queryElement } from '../core/helpers';
import { showToast } from '../core/toast';
import { createAudioContext } from '../core/audio';
import { lateModule } from '../core/late-modules';

const loadRattle = lateModule(() => import('./diceRattle'));

export const SFX_KEY = 'tb-sfx';
const SAMPLE_FILE = '/sons/des.mp3';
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

export function disconnectLater(node: AudioNode): void {
  setTimeout(() => {
    try {
      node.disconnect();
    } catch {
      // Already let go.
    }
  }, GRAPH_LIFETIME_MS);
}

export function playDiceSound(count: number): void {
  const ctx = getAudioContext();
  if (!ctx) return;
  loadDiceSample(ctx);
  if (!sample.buffer) {
    loadRattle().then(
      (rattle) => rattle.synthesizeRattle(ctx, count),
      () => undefined,
    );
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
      if (!ctx) return;
      loadDiceSample(ctx);
      loadRattle().catch(() => undefined);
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
