// A whole table coming in (stored, legacy, imported, undone or received) replaces the open one's
// fields through the one repair, so every entry leaves the same table.
import { tokenById } from './helpers';
import { routines } from './routines';
import { replaceTable, state, ui, type TableState } from './state';
import { isRecord, ownFields } from '../model/repair';
import { normalizeTable } from '../model/normalize';

/**
 * Called inside `changeTable`, with the table it hands over. The incoming fields are merged over the open table's (a field the incoming table lacks keeps
 * its value), the result repaired, and every sheet of the board and the reserve brought in line
 * with the table's rules. A selection whose token is gone is cleared.
 */
export function adoptTable(table: TableState, incoming: unknown): void {
  const merged = { ...ownFields(table as unknown as Record<string, unknown>), ...(isRecord(incoming) ? ownFields(incoming) : {}) };
  replaceTable(table, normalizeTable(merged));
  // A template's keys become sheet fields and paths, its colours inline styles: a file may hold anything.
  if (table.system) table.system = routines.cleanRulesSystem(table.system);
  if (table.systemCustom) table.systemCustom = routines.cleanRulesSystem(table.systemCustom);
  for (const token of [...table.tokens, ...(table.roster ?? [])]) routines.normalizeSheet(token);
  forgetGoneSelection();
}

/** A selection, or an open sheet, whose token is gone is cleared. */
export function forgetGoneSelection(): void {
  if (ui.selectedTokenId !== null && !tokenById(ui.selectedTokenId)) ui.selectedTokenId = null;
  if (ui.sheetTokenId !== null && !tokenById(ui.sheetTokenId)) ui.sheetTokenId = null;
}
