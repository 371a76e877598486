// The move between the built-in rules and the game master's own, and every sheet of the table
// brought in line after a change of the template.
import type { Token } from '../model/token';
import type { TableState } from '../core/state';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { showToast } from '../core/toast';
import { isDndRules } from '../characters/customRules';
import { defaultRulesSystem } from './template';

export type RulesMode = 'dnd' | 'custom';

/** Every token of a table being changed: the board, the reserve and the scenes not displayed. */
function* everyToken(table: TableState): Generator<Token> {
  yield* table.tokens;
  yield* table.roster ?? [];
  for (const scene of table.scenes ?? []) {
    // The displayed scene's tokens are the board's.
    if (scene.id === table.scene || !Array.isArray(scene.tokens)) continue;
    yield* scene.tokens;
  }
}

/**
 * Changes the template (`mutate` gets the table writable), then every sheet follows it and the
 * table is saved; the side column and the settings follow through the change's record.
 */
export function changeRules(mutate: (table: TableState) => void): void {
  changeTable({ settings: true, tokens: 'all' }, (table) => {
    mutate(table);
    for (const token of everyToken(table)) routines.normalizeSheet(token);
  });
}

/** Switching parks each sheet of the mode left; switching back brings them and the template back. */
export function switchRulesSystem(target: RulesMode): void {
  const dnd = isDndRules();
  if (target === 'custom' && dnd) {
    // A copy: the parked template stays as it was if the active one is then edited and undone.
    changeRules((table) => {
      table.system = table.systemCustom ? structuredClone(table.systemCustom) : defaultRulesSystem();
    });
  } else if (target === 'dnd' && !dnd) {
    changeRules((table) => {
      if (table.system) table.systemCustom = table.system;
      table.system = null;
    });
  } else {
    return;
  }
  showToast(target === 'dnd' ? 'Système D&D 5e' : 'Système personnalisé');
}
