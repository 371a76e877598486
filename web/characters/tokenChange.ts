// One token changed through the table's write path while the control that made it shows the change.
import type { Token } from './types';
import { changeToken, type TableChange } from '../core/table-changes';
import { changeShownInPlace } from './sideRefresh';

export { changeToken };

/**
 * `changeToken` for a change the control that made it already shows (a field typed into, a skill
 * pip): its handler refreshes the values around it, and the side column is not drawn again under it.
 */
export function changeTokenInPlace(id: number, parts: TableChange, mutate: (token: Token) => void): void {
  changeShownInPlace(() => changeToken(id, parts, mutate));
}
