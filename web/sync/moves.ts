// Live positions during a drag ("mv") and a player's door click ("door"): neither is saved by
// itself; the sender's own save on release carries the result.
import { board } from '../board/boardState';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state } from '../core/state';
import type { ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import type { DeepReadonly } from '../model/readonly';
import { isRecord, number } from '../model/repair';
import type { Door } from '../model/vision';
import { isTokenId } from './tokenFields';
import { findTokenAnywhere, tokenAnywhereToChange } from './tokenLists';

export const MOVE_DELAY_MS = 50;

interface Move {
  id: number;
  x: number;
  y: number;
}

/** Latest position per token, sent once per tick. */
const moveQueue = new Map<number, Move>();
let moveTimer: ReturnType<typeof setTimeout> | null = null;

function sendMoves(): void {
  moveTimer = null;
  const moves = [...moveQueue.values()];
  moveQueue.clear();
  for (const move of moves) routines.broadcast('mv', move);
}

export function broadcastMove(token: ReadonlyToken): void {
  if (session.role === 'local' || session.spectator) return;
  moveQueue.set(token.id, { id: token.id, x: token.x, y: token.y });
  moveTimer ??= setTimeout(sendMoves, MOVE_DELAY_MS);
}

/** Whether this user's drag holds the token, alone or in a group. */
function isDraggingToken(id: number): boolean {
  const drag = board.dragState;
  return drag?.kind === 'tok' && (drag.token.id === id || drag.group.some((member) => member.t.id === id));
}

/** An "mv" whose sender the channel found allowed to move that token. */
export function applyMove(payload: unknown): void {
  if (!isRecord(payload) || !isTokenId(payload.id)) return;
  const x = number(payload.x);
  const y = number(payload.y);
  if (typeof x !== 'number' || typeof y !== 'number') return;
  const token = findTokenAnywhere(payload.id);
  if (!token || isDraggingToken(token.id)) return;
  changeTable(
    { tokens: [token.id], fog: !!(token.vision || token.pj) },
    (table) => {
      const moved = tokenAnywhereToChange(table, token.id);
      if (!moved) return;
      moved.x = x;
      moved.y = y;
    },
    { origin: 'remote' },
  );
}

export function broadcastDoor(door: DeepReadonly<Door>): void {
  routines.broadcast('door', { id: door.id, open: door.open });
}

/** The doors of a table, read-only or being changed: `D` is the door as that table holds it. */
interface DoorHolders<D> {
  readonly doors?: readonly D[] | null;
  readonly scene?: string;
  readonly scenes?: readonly { readonly id: string; readonly doors?: readonly D[] | null }[] | null;
}

/** The displayed scene's doors first, then the other scenes'. */
function findDoor<D extends { readonly id: string }>(table: DoorHolders<D>, id: string): D | undefined {
  const shown = table.doors?.find((door) => door.id === id);
  if (shown) return shown;
  for (const scene of table.scenes ?? []) {
    if (scene.id === table.scene) continue;
    const door = scene.doors?.find((candidate) => candidate.id === id);
    if (door) return door;
  }
  return undefined;
}

/** A player's door click: any participant may ask, the game master's table decides. */
export function applyDoorRequest(payload: unknown): void {
  if (session.role !== 'gm' || !isRecord(payload) || typeof payload.id !== 'string') return;
  const id = payload.id;
  if (!findDoor(state, id)) return;
  changeTable(
    { geometry: true },
    (table) => {
      const door = findDoor(table, id);
      if (door) door.open = !!payload.open;
    },
    { origin: 'remote', save: true },
  );
}
