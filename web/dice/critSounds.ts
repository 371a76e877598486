// Critical sounds: a natural 20 or 1 plays the table's chosen sound on every page whose dice
// sounds are on; the game master chooses the built-in fanfare or knell, or a short file.
import { backendUrl } from '../core/config';
import { escapeHtml, queryElement } from '../core/helpers';
import { NET, session } from '../core/session';
import { routines } from '../core/routines';
import { state } from '../core/state';
import { changeTable } from '../core/table-changes';
import { showToast } from '../core/toast';
import { makeId } from '../maps/assetKeys';
import { imageStore } from '../maps/imageStore';
import type { CritSound } from '../model/ambience';
import { diceAudio, getAudioContext } from './diceSound';
import { readDataUrl } from '../core/files';

export type CritKind = 'crit' | 'fumble';

export const MAX_CRIT_FILE = 3 * 1024 * 1024;
const IDB_PREFIX = 'idb:';
const BUCKET_PATH = '/storage/v1/object/public/assets/';
const GRAPH_LIFETIME_MS = 2500;

export const CRIT_SOUNDS: readonly { kind: CritKind; title: string; sub: string; base: string; play: (ctx: BaseAudioContext) => void }[] = [
  { kind: 'crit', title: 'Réussite critique', sub: '20 naturel', base: 'Fanfare', play: playFanfare },
  { kind: 'fumble', title: 'Échec critique', sub: '1 naturel', base: 'Glas', play: playKnell },
];

function masterGain(ctx: BaseAudioContext, gain: number): GainNode {
  const master = ctx.createGain();
  master.gain.value = gain;
  master.connect(ctx.destination);
  setTimeout(() => {
    try {
      master.disconnect();
    } catch {
      // Already let go.
    }
  }, GRAPH_LIFETIME_MS);
  return master;
}

function note(ctx: BaseAudioContext, out: AudioNode, type: OscillatorType, f: number, at: number, peak: number, rise: number, fall: number, stop: number): OscillatorNode {
  const o = ctx.createOscillator();
  o.type = type;
  o.frequency.setValueAtTime(f, at);
  const g = ctx.createGain();
  g.gain.setValueAtTime(0.0001, at);
  g.gain.exponentialRampToValueAtTime(peak, at + rise);
  g.gain.exponentialRampToValueAtTime(0.0001, at + fall);
  o.connect(g).connect(out);
  o.start(at);
  o.stop(at + stop);
  return o;
}

/** Four rising triangle notes and a high shimmer. */
export function playFanfare(ctx: BaseAudioContext): void {
  const start = ctx.currentTime + 0.05;
  const master = masterGain(ctx, diceAudio.vol * 0.5);
  [523.25, 659.25, 783.99, 1046.5].forEach((f, r) => note(ctx, master, 'triangle', f, start + 0.09 * r, 0.5, 0.02, r === 3 ? 1.1 : 0.35, 1.2));
  const shimmer = ctx.createOscillator();
  shimmer.frequency.value = 2093;
  const g = ctx.createGain();
  g.gain.setValueAtTime(0.0001, start + 0.27);
  g.gain.exponentialRampToValueAtTime(0.15, start + 0.3);
  g.gain.exponentialRampToValueAtTime(0.0001, start + 1.4);
  shimmer.connect(g).connect(master);
  shimmer.start(start + 0.27);
  shimmer.stop(start + 1.5);
}

/** Four falling sawtooth notes through a low-pass, the last one sinking. */
export function playKnell(ctx: BaseAudioContext): void {
  const start = ctx.currentTime + 0.05;
  const master = masterGain(ctx, diceAudio.vol * 0.45);
  [311, 293.7, 277.2, 261.6].forEach((f, r) => {
    const low = ctx.createBiquadFilter();
    low.type = 'lowpass';
    low.frequency.value = 900;
    low.connect(master);
    const at = start + 0.28 * r;
    const o = note(ctx, low, 'sawtooth', f / 2, at, 0.4, 0.03, r === 3 ? 1 : 0.26, 1.1);
    if (r === 3) o.frequency.exponentialRampToValueAtTime(261.6 / 2.4, at + 0.9);
  });
}

function critSetting(kind: CritKind): CritSound {
  const setting = state.critSnd?.[kind];
  return setting && typeof setting === 'object' ? setting : { mode: '' };
}

/** Only a file of this table may play: one in this browser's store or in the backend's bucket. */
export function isPlayableCritSource(src: string): boolean {
  if (src.startsWith(IDB_PREFIX)) return src.length > IDB_PREFIX.length;
  const base = backendUrl();
  if (!base) return false;
  try {
    const url = new URL(src);
    const root = new URL(base);
    return url.origin === root.origin && url.pathname.startsWith(new URL(BUCKET_PATH, root).pathname);
  } catch {
    return false;
  }
}

async function playCritFile(src: string): Promise<void> {
  let address = src;
  if (src.startsWith(IDB_PREFIX)) {
    const stored = await imageStore.get(src.slice(IDB_PREFIX.length));
    if (typeof stored === 'string') address = stored;
    else if (stored instanceof Blob) address = URL.createObjectURL(stored);
    else return;
  }
  const audio = new Audio(address);
  audio.volume = Math.min(1, diceAudio.vol * 1.4);
  if (address.startsWith('blob:')) audio.addEventListener('ended', () => URL.revokeObjectURL(address));
  await audio.play();
}

/** Plays the table's sound of that kind; `force` plays it with dice sounds off (a preview). */
export function playCritSound(kind: CritKind, force = false): void {
  if (!diceAudio.on && !force) return;
  const setting = critSetting(kind);
  if (setting.mode === 'base') {
    const was = diceAudio.on;
    diceAudio.on = true;
    const ctx = getAudioContext();
    diceAudio.on = was;
    const sound = CRIT_SOUNDS.find((c) => c.kind === kind);
    if (ctx && sound) sound.play(ctx);
  } else if (setting.mode === 'perso' && setting.src && isPlayableCritSource(String(setting.src))) {
    playCritFile(String(setting.src)).catch(() => {});
  }
}

const CRIT_MODES: readonly { mode: CritSound['mode']; label: (base: string) => string }[] = [
  { mode: '', label: () => 'Aucun' },
  { mode: 'base', label: (base) => base },
  { mode: 'perso', label: () => 'Mon son' },
];

/** The two rows of the settings' table section; their buttons are handled here. */
export function critSoundsHtml(): string {
  const rows = CRIT_SOUNDS.map(({ kind, title, sub, base }) => {
    const setting = critSetting(kind);
    const pills = CRIT_MODES.map(
      ({ mode, label }) => `<button type="button" class="pill" data-critmode="${kind}:${mode}" aria-pressed="${setting.mode === mode}">${escapeHtml(label(base))}</button>`,
    ).join('');
    let file = '';
    if (setting.mode === 'perso') {
      file = `<label class="btn" for="critFile" data-critpick="${kind}">${setting.src ? 'Changer de fichier…' : 'Choisir un fichier…'}</label>`;
      if (setting.name) file += ` <span class="critname">${escapeHtml(setting.name)}</span>`;
    }
    const play = setting.mode ? `<button type="button" data-critplay="${kind}">▶ Écouter</button>` : '';
    return `<div class="critrow"><div>${escapeHtml(title)} <small>${escapeHtml(sub)}</small></div><div class="pills">${pills}</div>${file}${play}</div>`;
  });
  return `<div class="critrows">${rows.join('')}</div>`;
}

/** The rows shown anywhere are drawn again after a change. */
export function refreshCritRows(): void {
  for (const rows of document.querySelectorAll('.critrows')) rows.outerHTML = critSoundsHtml();
}

/** The table's choice is the game master's (or the local player's). */
function setCritSound(kind: CritKind, sound: CritSound): void {
  if (session.role === 'player') return;
  changeTable({ settings: true }, (table) => {
    table.critSnd = { ...(table.critSnd ?? {}), [kind]: sound };
  });
}

const isKind = (value: unknown): value is CritKind => value === 'crit' || value === 'fumble';

let pickedKind: CritKind = 'crit';


/**
 * A critical sound from a short file: online in the campaign's bucket, at its public address;
 * offline in this browser's store, under an "idb:" key.
 */
export async function importCritSound(file: File, kind: CritKind = pickedKind): Promise<void> {
  if (file.size > MAX_CRIT_FILE) {
    showToast('Fichier trop lourd (3 Mo maximum) : prends un son court');
    return;
  }
  const data = await readDataUrl(file);
  const key = makeId('cs');
  if (!(await imageStore.put(key, data))) return;
  const src = NET.on ? routines.publicAssetUrl(key) : IDB_PREFIX + key;
  setCritSound(kind, { mode: 'perso', src, name: file.name });
  playCritSound(kind, true);
}

export function bindCritSounds(): void {
  document.addEventListener(
    'click',
    (event) => {
      const picker = (event.target as Element | null)?.closest<HTMLElement>('[data-critpick]');
      if (picker && isKind(picker.dataset.critpick)) pickedKind = picker.dataset.critpick;
    },
    { capture: true },
  );
  document.addEventListener('click', (event) => {
    const button = (event.target as Element | null)?.closest<HTMLElement>('[data-critmode],[data-critplay]');
    if (!button) return;
    const { critmode, critplay } = button.dataset;
    if (isKind(critplay)) {
      playCritSound(critplay, true);
      return;
    }
    const [kind, mode] = String(critmode).split(':');
    if (!isKind(kind) || !CRIT_MODES.some((m) => m.mode === mode)) return;
    setCritSound(kind, { ...critSetting(kind), mode: mode as CritSound['mode'] });
  });
  const input = queryElement<HTMLInputElement>('#critFile');
  input?.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) void importCritSound(file);
  });
}
