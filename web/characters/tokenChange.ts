// One token changed through the table's write path, found writable by its id.
import type { Token } from './types';
import { tokenById, tokenToChange } from '../core/helpers';
import type { TableState } from '../core/state';
import { changeTable, type TableChange } from '../core/table-changes';
import { changeShownInPlace } from './sideRefresh';

/**
 * Applies `mutate` to the token of that id, board or reserve; the record names it, with `parts`.
 * A token that is gone changes nothing and nothing is recorded: false.
 */
export function changeToken(id: number, parts: TableChange, mutate: (token: Token, table: TableState) => void): boolean {
  if (!tokenById(id)) return false;
  changeTable({ ...parts, tokens: [id] }, (table) => {
    const token = tokenToChange(table, id);
    if (token) mutate(token, table);
  });
  return true;
}

/**
 * `changeToken` for a change the control that made it already shows (a field typed into, a skill
 * pip): its handler refreshes the values around it, and the side column is not drawn again under it.
 */
export function changeTokenInPlace(id: number, parts: TableChange, mutate: (token: Token) => void): void {
  changeShownInPlace(() => changeToken(id, parts, mutate));
}
