// The one save entry every change of the table goes through, and the table's text form for it.
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { serializeState } from '../model/serialize';

export const STATE_KEY = 'tb-state-v4';
/** Stored exploration snapshots: the fog rebuilds them, the table cannot be rebuilt. */
export const EXPLORATION_KEY_PREFIX = 'tb-exp:';
export const STATE_STORAGE_FAILURE_LINE =
  'Stockage du navigateur plein : la table n’est plus sauvegardée. Exporte-la pour ne rien perdre.';

let storageFailureShown = false;

/** The open table as text, its view the board's current one. */
export function serializeTable(): string {
  return serializeState(state, ui.view);
}

function dropExplorationSnapshots(): void {
  const keys: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key?.startsWith(EXPLORATION_KEY_PREFIX)) keys.push(key);
  }
  for (const key of keys) localStorage.removeItem(key);
}

/**
 * A full storage first gives up the exploration snapshots, which only save the fog some work;
 * when even that leaves no room, the user is told once, until a write succeeds again.
 */
export function storeLocalState(text: string): void {
  try {
    try {
      localStorage.setItem(STATE_KEY, text);
    } catch {
      dropExplorationSnapshots();
      localStorage.setItem(STATE_KEY, text);
    }
    storageFailureShown = false;
  } catch {
    if (storageFailureShown) return;
    storageFailureShown = true;
    routines.showSystemLine(STATE_STORAGE_FAILURE_LINE);
  }
}

export function doSave(): void {
  if (session.spectator) return;
  routines.publishChanges();
  const text = serializeTable();
  if (session.role !== 'player') routines.recordUndoStep(text);
  if (session.role !== 'local') {
    routines.persistOnline(text);
    return;
  }
  storeLocalState(text);
}
