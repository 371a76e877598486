// A whole table coming in (stored, legacy, imported, undone or received) replaces the open one's
// fields through the one repair, so every entry leaves the same table.
import { getRoster, tokenById } from './helpers';
import { routines } from './routines';
import { replaceState, state, ui } from './state';
import { isRecord, ownFields } from '../model/repair';
import { normalizeTable } from '../model/normalize';

/**
 * The incoming fields are merged over the open table's (a field the incoming table lacks keeps
 * its value), the result repaired, and every sheet of the board and the reserve brought in line
 * with the table's rules. A selection whose token is gone is cleared.
 */
export function adoptTable(incoming: unknown): void {
  const merged = { ...ownFields(state as unknown as Record<string, unknown>), ...(isRecord(incoming) ? ownFields(incoming) : {}) };
  replaceState(normalizeTable(merged));
  // A template's keys become sheet fields and paths, its colours inline styles: a file may hold anything.
  if (state.system) state.system = routines.cleanRulesSystem(state.system);
  if (state.systemCustom) state.systemCustom = routines.cleanRulesSystem(state.systemCustom);
  for (const token of [...state.tokens, ...getRoster()]) routines.normalizeSheet(token);
  if (ui.selectedTokenId !== null && !tokenById(ui.selectedTokenId)) ui.selectedTokenId = null;
  if (ui.sheetTokenId !== null && !tokenById(ui.sheetTokenId)) ui.sheetTokenId = null;
}
