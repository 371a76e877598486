// Moves between the reserve and the table: the game master's placements, a player's requests
// and their handling, and stowing a token back.
import type { Token } from './types';
import { CELL_SIZE, state, ui, type TableState } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, getRoster, isInRoster, ownsToken, queryElement, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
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

const sizeOf = (token: ReadonlyToken) => Number(token.size) || 1;

function centreSpot(token: ReadonlyToken): { x: number; y: number } {
  const [x, y] = viewCentreCell();
  return routines.findFreeSpot(x, y, sizeOf(token));
}

const hasCell = (x: unknown, y: unknown): x is number => Number.isFinite(x) && Number.isFinite(y);

/** The reserve of a table being changed, made on first use. */
export function rosterOf(table: TableState): Token[] {
  table.roster ??= [];
  return table.roster;
}

/** Takes the token of that id out of the reserve of a table being changed. */
function takeFromRoster(table: TableState, id: number): Token | undefined {
  const roster = rosterOf(table);
  const at = roster.findIndex((t) => t.id === id);
  return at < 0 ? undefined : roster.splice(at, 1)[0];
}

/** A player asks the game master to put his own reserve token on the table. */
export function requestPlacement(token: ReadonlyToken, x?: number, y?: number): void {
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
  const copying = !forPlayer && (copy || !!state.rosterCopy);
  let placedName = token.name;
  changeTable({ tokens: 'all', fog: true }, (table) => {
    const source = copying ? rosterOf(table).find((t) => t.id === tokenId) : takeFromRoster(table, tokenId);
    if (!source) return;
    const placed = copying ? cloneToken(table, source) : source;
    placed.x = cell.x;
    placed.y = cell.y;
    if (!forPlayer) applyActiveLayer(placed);
    table.tokens.push(placed);
    placedName = placed.name;
  });
  routines.showSystemLine(`<strong>${escapeHtml(placedName)}</strong> est posé sur la table.`);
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
  changeTable({ tokens: 'all', scene: true }, (table) => {
    const tokens = (table.scenes ?? []).find((s) => s.id === sceneId)?.tokens;
    const moved = Array.isArray(tokens) ? takeFromRoster(table, id) : undefined;
    if (!tokens || !moved) return;
    moved.x = cx;
    moved.y = cy;
    tokens.push(moved);
  });
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est posé par son joueur dans « ${escapeHtml(scene.name)} ».`);
}

/** The token leaves the table and the order; whoever was playing keeps the turn. */
export function stowToken(token: ReadonlyToken): void {
  if (isInRoster(token) || !state.tokens.includes(token)) return;
  const id = token.id;
  board.selectedTokenIds.delete(id);
  changeTable({ tokens: 'all', fog: true, order: state.order.some((e) => e.id === id) }, (table) => {
    const at = table.tokens.findIndex((t) => t.id === id);
    if (at < 0) return;
    const [stowed] = table.tokens.splice(at, 1);
    removeFromOrder(id);
    rosterOf(table).push(stowed);
  });
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est rangé dans la réserve.`);
}
