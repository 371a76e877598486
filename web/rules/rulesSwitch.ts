// The move between the built-in rules and the game master's own, and every sheet of the table
// brought in line after a change of the template.
import type { Token } from '../model/token';
import { state } from '../core/state';
import { getRoster } from '../core/helpers';
import { routines } from '../core/routines';
import { commitChange } from '../core/table-changes';
import { showToast } from '../core/toast';
import { isDndRules } from '../common/customRules';
import { defaultRulesSystem } from './template';

export type RulesMode = 'dnd' | 'custom';

/** Every token of the table: the board, the reserve and the scenes not displayed. */
function* everyToken(): Generator<Token> {
  yield* state.tokens;
  yield* getRoster();
  for (const scene of state.scenes ?? []) {
    // The displayed scene's tokens are the board's.
    if (scene.id === state.scene || !Array.isArray(scene.tokens)) continue;
    yield* scene.tokens;
  }
}

/**
 * Every sheet follows the template, the table is saved, and the panels are drawn again; the sheet
 * window is left alone while the user types in it.
 */
export function renormalizeAllTokens(rerenderSection: boolean): void {
  for (const token of everyToken()) routines.normalizeSheet(token);
  commitChange();
  if (!document.activeElement?.closest('#sheetWin')) routines.renderSide();
  if (rerenderSection) routines.renderSetPanel();
}

/** Switching parks each sheet of the mode left; switching back brings them and the template back. */
export function switchRulesSystem(target: RulesMode): void {
  const dnd = isDndRules(state.system);
  if (target === 'custom' && dnd) {
    // A copy: the parked template stays as it was if the active one is then edited and undone.
    state.system = state.systemCustom ? structuredClone(state.systemCustom) : defaultRulesSystem();
  } else if (target === 'dnd' && !dnd) {
    state.systemCustom = state.system!;
    state.system = null;
  } else {
    return;
  }
  renormalizeAllTokens(true);
  showToast(target === 'dnd' ? 'Système D&D 5e' : 'Système personnalisé');
}
