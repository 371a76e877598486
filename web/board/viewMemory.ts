// The board view each browser remembers per place and scene, so a reload finds the board as it
// was left.
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { MAX_ZOOM, MIN_ZOOM } from '../common/boardGeometry';
import type { ViewTransform } from './view';

export const VIEW_KEY_PREFIX = 'tb-view-';
export const VIEW_SAVE_MS = 800;

const memory: { entered: boolean; lastText: string } = { entered: false, lastText: '' };

/** Online the place is the campaign's id, in local mode "local". */
export function viewMemoryKey(): string {
  return `${VIEW_KEY_PREFIX}${session.currentCampaign?.id ?? 'local'}-${state.scene ?? ''}`;
}

/**
 * A view from storage or from a scene's entry, checked: x and y finite, a positive zoom brought
 * within the board's limits. Anything else leaves the view as it is.
 */
export function showStoredView(stored: unknown): boolean {
  if (!stored || typeof stored !== 'object') return false;
  const { x, y, s } = stored as Partial<ViewTransform>;
  if (typeof x !== 'number' || typeof y !== 'number' || typeof s !== 'number') return false;
  if (!Number.isFinite(x) || !Number.isFinite(y) || !Number.isFinite(s) || s <= 0) return false;
  Object.assign(ui.view, { x, y, s: Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, s)) });
  return true;
}

export function restoreViewMemory(): boolean {
  try {
    const text = localStorage.getItem(viewMemoryKey());
    return text !== null && showStoredView(JSON.parse(text));
  } catch {
    return false;
  }
}

export function saveViewMemory(): void {
  if (!memory.entered || session.spectator) return;
  const { x, y, s } = ui.view;
  const text = `${Math.round(x)},${Math.round(y)},${s.toFixed(3)}`;
  if (text === memory.lastText) return;
  try {
    localStorage.setItem(viewMemoryKey(), JSON.stringify({ x: Math.round(x), y: Math.round(y), s: Math.round(s * 1e4) / 1e4 }));
    memory.lastText = text;
  } catch {
    // A full storage only forgets where the board was left.
  }
}

/** Once a table is shown the view is worth remembering; before, it is only the start-up's. */
export function markTableEntered(): void {
  memory.entered = true;
}

export function startViewMemory(): void {
  setInterval(saveViewMemory, VIEW_SAVE_MS);
  window.addEventListener('pagehide', saveViewMemory);
  window.addEventListener('beforeunload', saveViewMemory);
}
