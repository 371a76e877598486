// Local play without an account: the table lives in this browser's storage.
import type { Token } from '../characters/types';
import { getRoster } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { mergeIntoState, state, type TableState } from '../core/state';
import { loadLocalChat } from '../dice/chatFeed';
import { renderSpeakers } from '../dice/speakers';

export const STATE_KEY = 'tb-state-v4';

const DEMO_CHARACTERS = ['Aldric', 'Sélène'];
const FIRST_SCENE = { id: 'sc1', name: 'La Crypte des Gobelins', pjPos: {}, view: null };

function readStoredState(): Partial<TableState> | null {
  try {
    const text = localStorage.getItem(STATE_KEY);
    const stored: unknown = text ? JSON.parse(text) : null;
    return stored && typeof stored === 'object' && Array.isArray((stored as TableState).tokens)
      ? (stored as Partial<TableState>)
      : null;
  } catch {
    // Unreadable counts as absent: the demonstration table opens.
    return null;
  }
}

/** What every reader relies on after a merge: the lists, the sheets and a first scene. */
function repairTable(): void {
  const table = state as unknown as Record<string, unknown>;
  for (const key of ['tokens', 'marks', 'order', 'customBeasts'] as const) {
    if (!Array.isArray(table[key])) table[key] = [];
  }
  for (const token of [...state.tokens, ...getRoster()] as Token[]) routines.normalizeSheet(token);
  if (!Array.isArray(state.scenes) || state.scenes.length === 0) {
    state.scenes = [{ ...FIRST_SCENE, pjPos: {} }];
    state.scene = FIRST_SCENE.id;
    state.partyScene = FIRST_SCENE.id;
    // Tables saved before scenes existed did not mark the demonstration's player characters.
    for (const token of state.tokens) token.pj ??= DEMO_CHARACTERS.includes(token.name);
  }
}

export function startLocalMode(): void {
  session.role = 'local';
  document.body.classList.add('role-local');
  for (const screen of document.querySelectorAll<HTMLElement>('.screen')) screen.hidden = true;
  const table = document.getElementById('app');
  if (table) table.hidden = false;
  mergeIntoState(readStoredState());
  repairTable();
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
  const serialized = JSON.stringify(state);
  routines.recordUndoStep(serialized);
  try {
    localStorage.setItem(STATE_KEY, serialized);
  } catch {
    // Nothing to tell the user here: the table stays open and the next save tries again.
  }
}
