// Tokens leaving the board: deletion, the reserve by the Delete key, and a player's own token sent
// back to his reserve through the game master.
import type { Token } from '../model/token';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, isInRoster, ownsToken, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { askConfirm } from '../core/confirm';
import { showToast } from '../core/toast';
import { board } from './boardState';
import { getSelectionTokens, isPlayer, selectToken } from './selection';
import { closeTokenMenu } from './tokenMenu';
import { removeFromOrder } from './turnOrder';

export const STOWED_TOAST = 'Rangé dans la réserve · Ctrl+Z pour annuler';
const DELETE_BUTTON = 'Supprimer définitivement';

/** Takes the token out of the list in place; the item may be the read-only view of the same record. */
function removeFrom(list: Token[] | undefined, item: ReadonlyToken): void {
  const at = list ? list.findIndex((t) => t === item) : -1;
  if (list && at >= 0) list.splice(at, 1);
}

export function deleteToken(token: ReadonlyToken): void {
  changeTable({ tokens: 'all' }, (table) => {
    // In place: the displayed scene's entry shares these lists.
    removeFrom(table.tokens, token);
    removeFrom(table.roster, token);
    removeFromOrder(token.id);
  });
  board.selectedTokenIds.delete(token.id);
  if (ui.selectedTokenId === token.id) selectToken(null);
  if (ui.sheetTokenId === token.id) {
    ui.sheetTokenId = null;
    routines.renderSheet();
  }
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est supprimé.`);
  showToast('Supprimé · Ctrl+Z pour annuler');
}

export async function confirmDeleteToken(token: ReadonlyToken): Promise<void> {
  const where = isInRoster(token) ? ' de la réserve' : ' de la table';
  const ok = await askConfirm({
    title: `Supprimer ${token.name} ?`,
    text: `Le jeton et toute sa fiche seront effacés${where}. Pour simplement le retirer de la carte en gardant sa fiche, range-le plutôt dans la réserve.`,
    ok: DELETE_BUTTON,
  });
  if (ok) deleteToken(token);
}

/** A player asks the game master to put his own token back in his reserve. */
export function requestStow(token: ReadonlyToken): void {
  const me = session.currentUser?.id;
  // Online only: the members list is empty in local mode and before the campaign opens.
  if (!me || !routines.chatMembers().length || !ownsToken(token, me)) return;
  routines.broadcast('stow', { u: me, id: token.id });
  showToast(`${token.name} retourne dans ta réserve`);
  closeTokenMenu();
}

/** The tokens go to the reserve in one change of the table: one save, one undo step. */
export function stowTokens(tokens: readonly ReadonlyToken[]): void {
  changeTable({ tokens: 'all' }, (table) => {
    for (const token of tokens) {
      const own = tokenToChange(table, token.id);
      if (own) routines.stowToken(own);
    }
  });
}

/** The scene a player is in: his solo scene, else the party's, else the displayed one. */
export function sceneIdOfUser(userId: string): string | undefined {
  return state.solo?.[userId] ?? state.partyScene ?? state.scene;
}

/** On the game master's side, a player's "stow" request: only a token that player owns moves. */
export function stowForPlayer(userId: unknown, tokenId: unknown): void {
  if (typeof userId !== 'string' || typeof tokenId !== 'number') return;
  const onTable = state.tokens.find((t) => t.id === tokenId);
  if (onTable) {
    if (ownsToken(onTable, userId)) stowTokens([onTable]);
    return;
  }
  const sceneId = sceneIdOfUser(userId);
  const scene = (state.scenes ?? []).find((s) => s.id === sceneId);
  const token = Array.isArray(scene?.tokens) ? scene.tokens.find((t) => t.id === tokenId) : undefined;
  if (!scene || !token || !ownsToken(token, userId)) return;
  changeTable(
    { tokens: 'all' },
    (table) => {
      const tokens = (table.scenes ?? []).find((s) => s === scene)?.tokens;
      const stowed = tokens?.find((t) => t === token);
      if (!stowed) return;
      removeFrom(tokens, stowed);
      (table.roster ??= []).push(stowed);
    },
    { origin: 'remote', save: true },
  );
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est rangé dans la réserve par son joueur.`);
}

async function deleteSeveral(tokens: readonly ReadonlyToken[]): Promise<void> {
  const ok = await askConfirm({
    title: `Supprimer ${tokens.length} jetons ?`,
    text: 'Les jetons et leurs fiches seront effacés de la table. Pour simplement les retirer de la carte, range-les plutôt dans la réserve (Suppr sans Maj).',
    ok: DELETE_BUTTON,
  });
  if (ok) for (const t of tokens) deleteToken(t);
}

/** Delete or Backspace on the board; true when the key was used. */
export function onDeleteKey(shift: boolean): boolean {
  if (isPlayer()) {
    const token = state.tokens.find((t) => t.id === ui.selectedTokenId);
    if (session.spectator || !token || !ownsToken(token)) return false;
    requestStow(token);
    return true;
  }
  const tokens = getSelectionTokens();
  if (!tokens.length) return false;
  closeTokenMenu();
  // Until the reserve takes tokens, only a confirmed deletion removes them.
  const stow = !shift && routines.canStowTokens();
  if (!shift && !stow) return true;
  if (tokens.length > 1) {
    board.selectedTokenIds.clear();
    if (shift) void deleteSeveral(tokens);
    else {
      stowTokens(tokens);
      showToast(`${tokens.length} jetons rangés dans la réserve · Ctrl+Z pour annuler`);
    }
    return true;
  }
  if (shift) void confirmDeleteToken(tokens[0]);
  else {
    stowTokens(tokens);
    showToast(STOWED_TOAST);
  }
  return true;
}
