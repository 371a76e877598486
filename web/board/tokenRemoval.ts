// Tokens leaving the board: deletion, the reserve by the Delete key, and a player's own token sent
// back to his reserve through the game master.
import type { Token } from '../model/token';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, getRoster, isInRoster, ownsToken } from '../core/helpers';
import { commitChange } from '../core/table-changes';
import { askConfirm } from '../core/confirm';
import { showToast } from '../core/toast';
import { board } from './boardState';
import { getSelectionTokens, isPlayer, selectToken } from './selection';
import { renderTargetChip } from './targets';
import { closeTokenMenu } from './tokenMenu';
import { removeFromOrder } from './turnOrder';

export const STOWED_TOAST = 'Rangé dans la réserve · Ctrl+Z pour annuler';
const DELETE_BUTTON = 'Supprimer définitivement';

function removeFrom<T>(list: T[], item: T): void {
  const at = list.indexOf(item);
  if (at >= 0) list.splice(at, 1);
}

export function deleteToken(token: Token): void {
  // In place: the displayed scene's entry shares these lists.
  removeFrom(state.tokens, token);
  removeFrom(getRoster(), token);
  removeFromOrder(token.id);
  board.selectedTokenIds.delete(token.id);
  if (ui.selectedTokenId === token.id) selectToken(null);
  if (ui.sheetTokenId === token.id) {
    ui.sheetTokenId = null;
    routines.renderSheet();
  }
  renderTargetChip();
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est supprimé.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
  showToast('Supprimé · Ctrl+Z pour annuler');
}

export async function confirmDeleteToken(token: Token): Promise<void> {
  const where = isInRoster(token) ? ' de la réserve' : ' de la table';
  const ok = await askConfirm({
    title: `Supprimer ${token.name} ?`,
    text: `Le jeton et toute sa fiche seront effacés${where}. Pour simplement le retirer de la carte en gardant sa fiche, range-le plutôt dans la réserve.`,
    ok: DELETE_BUTTON,
  });
  if (ok) deleteToken(token);
}

/** A player asks the game master to put his own token back in his reserve. */
export function requestStow(token: Token): void {
  const me = session.currentUser?.id;
  // Online only: the members list is empty in local mode and before the campaign opens.
  if (!me || !routines.chatMembers().length || !ownsToken(token, me)) return;
  routines.broadcast('stow', { u: me, id: token.id });
  showToast(`${token.name} retourne dans ta réserve`);
  closeTokenMenu();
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
    if (ownsToken(onTable, userId)) routines.stowToken(onTable);
    return;
  }
  const sceneId = sceneIdOfUser(userId);
  const scene = (state.scenes ?? []).find((s) => s.id === sceneId);
  const tokens = scene?.tokens;
  const token = Array.isArray(tokens) ? tokens.find((t) => t.id === tokenId) : undefined;
  if (!scene || !tokens || !token || !ownsToken(token, userId)) return;
  removeFrom(tokens, token);
  getRoster().push(token);
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est rangé dans la réserve par son joueur.`);
  commitChange({ side: true });
}

async function deleteSeveral(tokens: Token[]): Promise<void> {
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
      for (const t of tokens) routines.stowToken(t);
      showToast(`${tokens.length} jetons rangés dans la réserve · Ctrl+Z pour annuler`);
    }
    return true;
  }
  if (shift) void confirmDeleteToken(tokens[0]);
  else {
    routines.stowToken(tokens[0]);
    showToast(STOWED_TOAST);
  }
  return true;
}
