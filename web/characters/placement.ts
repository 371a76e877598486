// Moves between the reserve and the table: the game master's placements, a player's requests
// and their handling, and stowing a token back.
import type { Token } from './types';
import { CELL_SIZE, state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, getRoster, isInRoster, ownsToken, queryElement } from '../core/helpers';
import { commitChange } from '../core/table-changes';
import { showToast } from '../core/toast';
import { applyActiveLayer } from '../board/selection';
import { cloneToken } from '../board/copies';
import { removeFromOrder } from '../board/turnOrder';
import { sceneIdOfUser } from '../board/tokenRemoval';
import { board } from '../board/boardState';

const isPlayer = () => session.role === 'player';

/** The cell under the centre of the board canvas. */
export function viewCentreCell(): [number, number] {
  const rect = queryElement('#cv')?.getBoundingClientRect() ?? { width: 0, height: 0 };
  const v = ui.view;
  return [Math.floor((rect.width / 2 - v.x) / v.s / CELL_SIZE), Math.floor((rect.height / 2 - v.y) / v.s / CELL_SIZE)];
}

const sizeOf = (token: Token) => Number(token.size) || 1;

function centreSpot(token: Token): { x: number; y: number } {
  const [x, y] = viewCentreCell();
  return routines.findFreeSpot(x, y, sizeOf(token));
}

const hasCell = (x: unknown, y: unknown): x is number => Number.isFinite(x) && Number.isFinite(y);

function takeFromRoster(token: Token): void {
  const roster = getRoster();
  const at = roster.indexOf(token);
  if (at >= 0) roster.splice(at, 1);
}

/** A player asks the game master to put his own reserve token on the table. */
export function requestPlacement(token: Token, x?: number, y?: number): void {
  const me = session.currentUser?.id;
  if (!me || !ownsToken(token, me)) return;
  const cell = hasCell(x, y) ? { x, y: y as number } : centreSpot(token);
  // Online only: the members list is empty in local mode and before the campaign opens.
  if (!routines.chatMembers().length) return;
  routines.broadcast('place', { u: me, id: token.id, x: cell.x, y: cell.y });
  showToast(`${token.name} arrive sur la table…`);
}

export function placeFromRoster(tokenId: number, x?: number, y?: number, copy = false, forPlayer = false): void {
  const token = getRoster().find((t) => t.id === tokenId);
  if (!token) return;
  if (isPlayer()) {
    requestPlacement(token, x, y);
    return;
  }
  const cell = hasCell(x, y) ? { x, y: y as number } : centreSpot(token);
  let placed = token;
  if (!forPlayer && (copy || state.rosterCopy)) placed = cloneToken(token);
  else takeFromRoster(token);
  placed.x = cell.x;
  placed.y = cell.y;
  if (!forPlayer) applyActiveLayer(placed);
  state.tokens.push(placed);
  routines.showSystemLine(`<strong>${escapeHtml(placed.name)}</strong> est posé sur la table.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
}

/** The game master's side of a "place" event: only that player's own reserve token, at a real cell. */
export function placeForPlayer(userId: unknown, tokenId: unknown, x: unknown, y: unknown): void {
  const cx = Number(x);
  const cy = Number(y);
  const id = Number(tokenId);
  if (typeof userId !== 'string' || !hasCell(cx, cy)) return;
  const token = getRoster().find((t) => t.id === id);
  if (!token || !ownsToken(token, userId)) return;
  const sceneId = sceneIdOfUser(userId);
  if (sceneId === state.scene) {
    placeFromRoster(id, cx, cy, false, true);
    return;
  }
  const scene = (state.scenes ?? []).find((s) => s.id === sceneId);
  if (!scene || !Array.isArray(scene.tokens)) return;
  takeFromRoster(token);
  token.x = cx;
  token.y = cy;
  scene.tokens.push(token);
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est posé par son joueur dans « ${escapeHtml(scene.name)} ».`);
  commitChange({ side: true });
}

/** The token leaves the table and the order; whoever was playing keeps the turn. */
export function stowToken(token: Token): void {
  if (isInRoster(token)) return;
  const at = state.tokens.indexOf(token);
  if (at < 0) return;
  state.tokens.splice(at, 1);
  removeFromOrder(token.id);
  board.selectedTokenIds.delete(token.id);
  getRoster().push(token);
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est rangé dans la réserve.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
}
