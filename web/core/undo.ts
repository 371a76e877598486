// Undo and redo of table changes, and applying a whole stored table (undo, redo, file import,
// version restore) in one go.
import { queryElement, getRoster, tokenById } from './helpers';
import { routines, provideRoutine } from './routines';
import { session } from './session';
import { mergeIntoState, state, ui } from './state';
import { showToast } from './toast';
import { createUndoHistory, recordStep, resetHistory, takeRedo, takeUndo } from './undo-history';
import { fogDirty, invalidateGeometry } from '../vision/signals';
import type { Scene } from '../maps/types';

/** The fields of the displayed scene that live at the top level of the table while it is shown. */
const SCENE_FIELDS = [
  'maps', 'walls', 'doors', 'sources', 'marks', 'revealed', 'tokens', 'order',
  'turn', 'round', 'ambient', 'backdrop', 'backdropAnim', 'fog', 'weather', 'sound',
] as const;
const LIST_FIELDS = ['sources', 'walls', 'doors', 'marks', 'maps', 'tokens'] as const;

export const undoHistory = createUndoHistory();

/** The table as the save stores it, so saved and recorded texts compare equal. */
function serializeTable(): string {
  return JSON.stringify(state);
}

export function refreshUndoButtons(): void {
  queryElement('#undoBtn')?.setAttribute('aria-disabled', String(undoHistory.undo.length === 0));
  queryElement('#redoBtn')?.setAttribute('aria-disabled', String(undoHistory.redo.length === 0));
}

/** Called by every save but a player's, with the table just serialized. */
export function recordUndoStep(serialized: string = serializeTable(), now: number = Date.now()): void {
  if (recordStep(undoHistory, serialized, now)) refreshUndoButtons();
}

export function resetUndoHistory(): void {
  resetHistory(undoHistory, serializeTable());
  refreshUndoButtons();
}

export function applySnapshot(entry: Record<string, unknown>): void {
  undoHistory.applying = true;
  try {
    mergeIntoState(entry);
    const table = state as unknown as Record<string, unknown>;
    if (!Array.isArray(state.scenes) || state.scenes.length === 0) {
      state.scenes = [{ id: state.scene || 'sc1', name: 'Scène 1', pjPos: {}, view: null }];
    }
    const shown: Scene = state.scenes.find((scene) => scene.id === state.scene) ?? state.scenes[0];
    state.scene = shown.id as string;
    for (const field of LIST_FIELDS) if (!Array.isArray(table[field])) table[field] = [];
    for (const field of SCENE_FIELDS) if (field in table) shown[field] = table[field];
    if (!state.scenes.some((scene) => scene.id === state.partyScene)) state.partyScene = state.scene;
    for (const token of [...state.tokens, ...getRoster()]) routines.normalizeSheet(token);
    if (ui.selectedTokenId !== null && !tokenById(ui.selectedTokenId)) ui.selectedTokenId = null;
    if (ui.sheetTokenId !== null && !tokenById(ui.sheetTokenId)) ui.sheetTokenId = null;
    ui.selectedLightId = null;
    routines.clearEditorMapSelection();
    routines.reloadMapImages();
    invalidateGeometry();
    fogDirty();
    routines.renderSide();
    routines.renderCombatBar();
    routines.renderMapEditor();
    routines.renderScenes();
    routines.applySceneSound();
    routines.rebuildWeather();
    routines.renderAmbience();
    routines.doSave();
  } finally {
    undoHistory.applying = false;
  }
}

function applyEntry(entry: string): void {
  applySnapshot(JSON.parse(entry) as Record<string, unknown>);
}

export function undoStep(): void {
  const entry = takeUndo(undoHistory, serializeTable());
  if (entry === null) {
    showToast('Rien à annuler');
    return;
  }
  applyEntry(entry);
  refreshUndoButtons();
  showToast('Annulé');
}

export function redoStep(): void {
  const entry = takeRedo(undoHistory, serializeTable());
  if (entry === null) {
    showToast('Rien à rétablir');
    return;
  }
  applyEntry(entry);
  refreshUndoButtons();
  showToast('Rétabli');
}

/** Text fields keep their own undo: the table's shortcut stays out of them. */
function isTyping(target: EventTarget | null): boolean {
  const element = target instanceof Element ? target : document.activeElement;
  if (!element) return false;
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  if (element instanceof HTMLInputElement) {
    return !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(element.type);
  }
  return element instanceof HTMLElement && element.isContentEditable;
}

function onShortcut(event: KeyboardEvent): void {
  if (!(event.ctrlKey || event.metaKey)) return;
  const key = event.key.toLowerCase();
  const undo = key === 'z' && !event.shiftKey;
  const redo = key === 'y' || (key === 'z' && event.shiftKey);
  if (!undo && !redo) return;
  if (session.role === 'player' || queryElement('#app')?.hidden !== false) return;
  if (isTyping(event.target) || isTyping(document.activeElement)) return;
  event.preventDefault();
  if (undo) undoStep();
  else redoStep();
}

export function setupUndo(): void {
  provideRoutine('recordUndoStep', (serialized) => recordUndoStep(serialized));
  document.getElementById('undoBtn')?.addEventListener('click', undoStep);
  document.getElementById('redoBtn')?.addEventListener('click', redoStep);
  window.addEventListener('keydown', onShortcut);
  refreshUndoButtons();
}
