// The nearest free place for a token: placing from the reserve, creatures and board copies.
import type { ReadonlyToken } from '../core/helpers';
import { state } from '../core/state';

/** Rings searched around the wanted cell before giving up and stacking on it. */
export const FREE_SPOT_RINGS = 11;

function occupiedCells(tokens: readonly ReadonlyToken[]): Set<string> {
  const cells = new Set<string>();
  for (const t of tokens) {
    const size = Math.max(1, Math.round(Number(t.size) || 1));
    for (let i = 0; i < size; i++) for (let j = 0; j < size; j++) cells.add(`${Math.round(t.x + i)},${Math.round(t.y + j)}`);
  }
  return cells;
}

function blockIsFree(cells: Set<string>, x: number, y: number, size: number): boolean {
  for (let i = 0; i < size; i++) for (let j = 0; j < size; j++) if (cells.has(`${Math.round(x + i)},${Math.round(y + j)}`)) return false;
  return true;
}

/** Ring by ring around (x, y), the first place whose size × size block touches no token of the board. */
export function findFreeSpot(x: number, y: number, size: number, tokens: readonly ReadonlyToken[] = state.tokens): { x: number; y: number } {
  const side = Math.max(1, Math.round(Number(size) || 1));
  const cells = occupiedCells(tokens);
  for (let r = 0; r <= FREE_SPOT_RINGS; r++) {
    for (let dx = -r; dx <= r; dx++) {
      for (let dy = -r; dy <= r; dy++) {
        if (Math.max(Math.abs(dx), Math.abs(dy)) !== r) continue;
        if (blockIsFree(cells, x + dx, y + dy, side)) return { x: x + dx, y: y + dy };
      }
    }
  }
  return { x, y };
}
