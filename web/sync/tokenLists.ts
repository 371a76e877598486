// Where a token named by a peer may stand: on the board, in the reserve, or in a scene that is
// not displayed (a player sent elsewhere still edits his sheet there).
import { getRoster } from '../core/helpers';
import { state } from '../core/state';
import type { Token } from '../model/token';
import { isTokenId } from './tokenFields';

/** Board tokens, reserve, then the tokens of every scene other than the displayed one. */
export function allTokenLists(): Token[][] {
  const lists = [state.tokens, getRoster()];
  for (const scene of state.scenes ?? []) {
    if (scene.id !== state.scene && Array.isArray(scene.tokens)) lists.push(scene.tokens);
  }
  return lists;
}

export function findTokenAnywhere(id: unknown): Token | undefined {
  if (!isTokenId(id)) return undefined;
  for (const tokens of allTokenLists()) {
    const found = tokens.find((token) => token.id === id);
    if (found) return found;
  }
  return undefined;
}
