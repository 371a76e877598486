// Where a token named by a peer may stand: on the board, in the reserve, or in a scene that is
// not displayed (a player sent elsewhere still edits his sheet there).
import type { ReadonlyToken } from '../core/helpers';
import { state, type TableState } from '../core/state';
import type { Token } from '../model/token';
import { isTokenId } from './tokenFields';

/** The lists of a table, read-only or being changed: `T` is the token as that table holds it. */
interface TokenHolders<T> {
  readonly tokens: readonly T[];
  readonly roster?: readonly T[] | null;
  readonly scene?: string;
  readonly scenes?: readonly { readonly id: string; readonly tokens?: readonly T[] | null }[] | null;
}

/** Board tokens, reserve, then the tokens of every scene other than the displayed one. */
function findIn<T extends { readonly id: number }>(table: TokenHolders<T>, id: unknown): T | undefined {
  if (!isTokenId(id)) return undefined;
  const lists = [table.tokens, table.roster, ...(table.scenes ?? []).filter((scene) => scene.id !== table.scene).map((scene) => scene.tokens)];
  for (const tokens of lists) {
    const found = tokens?.find((token) => token.id === id);
    if (found) return found;
  }
  return undefined;
}

export function findTokenAnywhere(id: unknown): ReadonlyToken | undefined {
  return findIn(state, id);
}

/** `findTokenAnywhere` in a table being changed: the token comes writable. */
export function tokenAnywhereToChange(table: TableState, id: unknown): Token | undefined {
  return findIn(table, id);
}
