// What this browser remembers of the explored areas, per campaign and scene: an image of the
// explored canvas in local storage, restored when the same scene shows again, dropped when the
// game master makes everyone forget.
import type { ExplorationSnapshot } from '../model/vision';
import { state } from '../core/state';
import { session } from '../core/session';
import { exploredMemoryRedrawn, reloadExplorationMemory } from './fog';
import { fogState } from './fogCanvases';
import type { WorldRect } from '../common/mapGeometry';
import { visionSignals } from './signals';

export const EXPLORATION_SAVE_DELAY_MS = 6000;
/** Snapshots kept at most; the table's own save must never be crowded out of the storage. */
export const MAX_EXPLORATION_SNAPSHOTS = 24;
const KEY_PREFIX = 'tb-exp:';
const WEBP_QUALITY = 0.6;
const SAVED_AT = /^\{"t":(\d+)/;

export const explorationMemory: {
  /** The reset counter this browser last saw; null before the first. */
  lastExpReset: number | null;
} = { lastExpReset: null };

let saveTimer: ReturnType<typeof setTimeout> | undefined;

export function explorationKey(): string {
  return `${KEY_PREFIX}${session.currentCampaign?.id ?? 'local'}:${state.scene ?? ''}`;
}

function expResetOf(): number {
  const e = state.expReset;
  return typeof e === 'number' && Number.isFinite(e) ? e : 0;
}

/** A stored entry, or null when it is anything but a well-formed snapshot. */
export function parseSnapshot(text: string | null): ExplorationSnapshot | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<ExplorationSnapshot> | null;
    if (!value || typeof value !== 'object') return null;
    const { b, r, img } = value;
    if (!Array.isArray(b) || b.length !== 4 || !b.every((n) => typeof n === 'number')) return null;
    if (typeof r !== 'number' || typeof img !== 'string' || !img.startsWith('data:image/')) return null;
    return { b: b as ExplorationSnapshot['b'], r, img };
  } catch {
    return null;
  }
}

export function snapshotFits(snapshot: ExplorationSnapshot, rect: WorldRect, expReset: number): boolean {
  const [X, Y, W, H] = snapshot.b;
  return snapshot.r === expReset && X === rect.X && Y === rect.Y && W === rect.W && H === rect.H;
}

/** The other snapshots, oldest first. */
function otherSnapshots(storage: Storage, key: string): string[] {
  const found: { key: string; t: number }[] = [];
  for (let i = 0; i < storage.length; i++) {
    const k = storage.key(i);
    if (!k || !k.startsWith(KEY_PREFIX) || k === key) continue;
    const t = Number(SAVED_AT.exec(storage.getItem(k) ?? '')?.[1] ?? 0);
    found.push({ key: k, t });
  }
  return found.sort((a, b) => a.t - b.t).map((f) => f.key);
}

/**
 * Writes one snapshot, keeping at most the cap by dropping the oldest others first. A write that
 * fails (storage full) drops one more of the oldest and tries once again; then it gives up quietly.
 */
export function storeSnapshot(storage: Storage, key: string, snapshot: ExplorationSnapshot): void {
  const others = otherSnapshots(storage, key);
  while (others.length > MAX_EXPLORATION_SNAPSHOTS - 1) storage.removeItem(others.shift()!);
  const text = JSON.stringify({ t: snapshot.t ?? Date.now(), b: snapshot.b, r: snapshot.r, img: snapshot.img });
  try {
    storage.setItem(key, text);
  } catch {
    const oldest = others.shift();
    if (!oldest) return;
    storage.removeItem(oldest);
    try {
      storage.setItem(key, text);
    } catch {
      // The memory is a comfort: without room it is simply not kept.
    }
  }
}

function writeSnapshot(): void {
  const canvas = fogState.exploredCanvas;
  const bounds = fogState.fogBounds;
  if (!canvas || !bounds) return;
  if (visionSignals.pointerGesture) {
    // Encoding never competes with a drag.
    saveTimer = setTimeout(writeSnapshot, EXPLORATION_SAVE_DELAY_MS);
    return;
  }
  const key = explorationKey();
  const b: ExplorationSnapshot['b'] = [bounds.X, bounds.Y, bounds.W, bounds.H];
  const r = expResetOf();
  try {
    canvas.toBlob(
      (blob) => {
        if (!blob) return;
        const reader = new FileReader();
        reader.onload = () => {
          if (typeof reader.result === 'string') storeSnapshot(localStorage, key, { t: Date.now(), b, r, img: reader.result });
        };
        reader.readAsDataURL(blob);
      },
      'image/webp',
      WEBP_QUALITY,
    );
  } catch {
    // A canvas that cannot be encoded leaves the previous snapshot in place.
  }
}

/** Called by every fog build: the memory is written 6 s after the last one. */
export function saveExplorationSnapshot(): void {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(writeSnapshot, EXPLORATION_SAVE_DELAY_MS);
}

function readSnapshot(): ExplorationSnapshot | null {
  try {
    return parseSnapshot(localStorage.getItem(explorationKey()));
  } catch {
    return null;
  }
}

/** Called when a new explored canvas of w × h is made over rect: the stored memory fills it. */
export function restoreExplorationSnapshot(rect: WorldRect, w: number, h: number): void {
  const snapshot = readSnapshot();
  if (!snapshot || !snapshotFits(snapshot, rect, expResetOf())) return;
  const target = fogState.exploredCanvas;
  if (!target) return;
  const image = new Image();
  image.onload = () => {
    // A newer canvas (another scene, a moved map) is not this memory's.
    if (fogState.exploredCanvas !== target) return;
    target.getContext('2d')?.drawImage(image, 0, 0, w, h);
    exploredMemoryRedrawn();
  };
  image.src = snapshot.img;
}

/** After a received state and the forget button: a new counter drops this browser's memory. */
export function applyExplorationReset(): void {
  const e = expResetOf();
  const last = explorationMemory.lastExpReset;
  if (last !== null && last !== e) {
    try {
      localStorage.removeItem(explorationKey());
    } catch {
      // Without storage there is nothing stored to drop.
    }
    reloadExplorationMemory();
  }
  explorationMemory.lastExpReset = e;
}
