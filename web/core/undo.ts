// Undo and redo of table changes, and applying a whole stored table (undo, redo, file import,
// version restore) in one go.
import { queryElement } from './helpers';
import { routines, provideRoutine } from './routines';
import { session } from './session';
import { state, ui } from './state';
import { adoptTable } from './table-adoption';
import { changeTable, savingReceivedChange } from './table-changes';
import { showToast } from './toast';
import { isTyping } from './typing';
import { createUndoHistory, recordStep, resetHistory, takeRedo, takeUndo } from './undo-history';
import { serializeState } from '../model/serialize';

export const undoHistory = createUndoHistory();

export function refreshUndoButtons(): void {
  queryElement('#undoBtn')?.setAttribute('aria-disabled', String(undoHistory.undo.length === 0));
  queryElement('#redoBtn')?.setAttribute('aria-disabled', String(undoHistory.redo.length === 0));
}

/** Called by every save but a player's, with the table just serialized. */
export function recordUndoStep(serialized: string = serializeState(state, ui.view), now: number = Date.now()): void {
  undoHistory.remote = savingReceivedChange();
  try {
    if (recordStep(undoHistory, serialized, now)) refreshUndoButtons();
  } finally {
    undoHistory.remote = false;
  }
}

export function resetUndoHistory(): void {
  resetHistory(undoHistory, serializeState(state, ui.view));
  refreshUndoButtons();
}

/** Puts a whole table (an undo step, an imported file, a restored version) in place of the open one. */
export function applySnapshot(entry: unknown): void {
  undoHistory.applying = true;
  try {
    ui.selectedLightId = null;
    changeTable({ whole: true }, (table) => adoptTable(table, entry));
  } finally {
    undoHistory.applying = false;
  }
}

function applyEntry(entry: string): void {
  applySnapshot(JSON.parse(entry));
}

export function undoStep(): void {
  const entry = takeUndo(undoHistory, serializeState(state, ui.view));
  if (entry === null) {
    showToast('Rien à annuler');
    return;
  }
  applyEntry(entry);
  refreshUndoButtons();
  showToast('Annulé');
}

export function redoStep(): void {
  const entry = takeRedo(undoHistory, serializeState(state, ui.view));
  if (entry === null) {
    showToast('Rien à rétablir');
    return;
  }
  applyEntry(entry);
  refreshUndoButtons();
  showToast('Rétabli');
}

function onShortcut(event: KeyboardEvent): void {
  if (!(event.ctrlKey || event.metaKey)) return;
  const key = event.key.toLowerCase();
  const undo = key === 'z' && !event.shiftKey;
  const redo = key === 'y' || (key === 'z' && event.shiftKey);
  if (!undo && !redo) return;
  if (session.role === 'player' || queryElement('#app')?.hidden !== false) return;
  // Text fields keep their own undo.
  if (isTyping(event.target) || isTyping()) return;
  event.preventDefault();
  if (undo) undoFromUser();
  else redoStep();
}

/** Ctrl+Z and the button: a drawing under way loses its last step before the history is used. */
function undoFromUser(): void {
  if (!routines.undoPendingStep()) undoStep();
}

export function setupUndo(): void {
  provideRoutine('recordUndoStep', (serialized) => recordUndoStep(serialized));
  document.getElementById('undoBtn')?.addEventListener('click', undoFromUser);
  document.getElementById('redoBtn')?.addEventListener('click', redoStep);
  window.addEventListener('keydown', onShortcut);
  refreshUndoButtons();
}
