// The keys that act on tokens: T targets the token under the pointer, Escape lets go of the menu
// and the targets, Delete and Backspace put away or delete.
import { state, ui } from '../core/state';
import { queryElement } from '../core/helpers';
import { isFormField, isTyping } from '../core/typing';
import { tokenAt } from '../common/boardGeometry';
import { hitFilter } from './selection';
import { clearTargets, getTargets, toggleTarget } from './targets';
import { closeTokenMenu, isTokenMenuOpen } from './tokenMenu';
import { onDeleteKey } from './tokenRemoval';
import { onEscape } from '../core/escape-key';

function tableShown(): boolean {
  return !queryElement('#app')?.hidden;
}

function onKeyDown(e: KeyboardEvent): void {
  // Any form field keeps its keys, a check box its Delete too.
  if (isTyping(e.target) || isFormField(e.target) || !tableShown()) return;
  if (e.key === 'Escape') {
    // An Escape that closed a menu, a window or a panel has done its work.
    if (!e.defaultPrevented && getTargets().length && !ui.fogBrushMode) clearTargets();
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.key === 't' || e.key === 'T') {
    const token = ui.hoverPoint ? tokenAt(state.tokens, ui.hoverPoint, hitFilter()) : undefined;
    if (!token) return;
    e.preventDefault();
    toggleTarget(token);
    return;
  }
  if ((e.key === 'Delete' || e.key === 'Backspace') && !ui.editMode) {
    if (onDeleteKey(e.shiftKey)) e.preventDefault();
  }
}

export function bindTokenKeys(): void {
  window.addEventListener('keydown', onKeyDown);
  onEscape('menu', () => {
    if (!isTokenMenuOpen() || !tableShown()) return false;
    closeTokenMenu();
    return true;
  });
}
