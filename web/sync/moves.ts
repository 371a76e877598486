// Live positions during a drag ("mv") and a player's door click ("door"): neither is saved by
// itself; the sender's own save on release carries the result.
import { board } from '../board/boardState';
import { requestBoardFrame } from '../core/board-frames';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state } from '../core/state';
import { announceChange, commitChange } from '../core/table-changes';
import { isRecord, number } from '../model/repair';
import type { Door } from '../model/vision';
import type { Token } from '../model/token';
import { isTokenId } from './tokenFields';
import { findTokenAnywhere } from './tokenLists';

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

export function broadcastMove(token: Token): void {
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
  token.x = x;
  token.y = y;
  if (token.vision || token.pj) announceChange({ fog: true });
  else requestBoardFrame();
}

export function broadcastDoor(door: Door): void {
  routines.broadcast('door', { id: door.id, open: door.open });
}

function findDoor(id: string): Door | undefined {
  const shown = state.doors?.find((door) => door.id === id);
  if (shown) return shown;
  for (const scene of state.scenes ?? []) {
    if (scene.id === state.scene) continue;
    const door = scene.doors?.find((candidate) => candidate.id === id);
    if (door) return door;
  }
  return undefined;
}

/** A player's door click: any participant may ask, the game master's table decides. */
export function applyDoorRequest(payload: unknown): void {
  if (session.role !== 'gm' || !isRecord(payload) || typeof payload.id !== 'string') return;
  const door = findDoor(payload.id);
  if (!door) return;
  door.open = !!payload.open;
  commitChange({ geometry: true });
}
