// Local play without an account: the table lives in this browser's storage.
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { adoptTable } from '../core/table-adoption';
import { loadLocalChat } from '../dice/chatFeed';
import { renderSpeakers } from '../dice/speakers';
import { serializeState } from '../model/serialize';

export const STATE_KEY = 'tb-state-v4';

function readStoredState(): unknown {
  try {
    const text = localStorage.getItem(STATE_KEY);
    const stored: unknown = text ? JSON.parse(text) : null;
    return stored && typeof stored === 'object' && Array.isArray((stored as { tokens?: unknown }).tokens) ? stored : null;
  } catch {
    // Unreadable counts as absent: the demonstration table opens.
    return null;
  }
}

export function startLocalMode(): void {
  session.role = 'local';
  document.body.classList.add('role-local');
  for (const screen of document.querySelectorAll<HTMLElement>('.screen')) screen.hidden = true;
  const table = document.getElementById('app');
  if (table) table.hidden = false;
  adoptTable(readStoredState());
  loadLocalChat();
  renderSpeakers();
  routines.fillDemoCrypt();
  routines.reloadMapImages();
  routines.enterTable();
  routines.startBoard();
}

/** Local mode keeps the whole table under one key; a full storage loses the save silently. */
export function doSave(): void {
  if (session.spectator) return;
  const serialized = serializeState(state, ui.view);
  routines.recordUndoStep(serialized);
  try {
    localStorage.setItem(STATE_KEY, serialized);
  } catch {
    // Nothing to tell the user here: the table stays open and the next save tries again.
  }
}
