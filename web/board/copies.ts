// Copies of tokens (Ctrl+D and the token menu), named after the next free number.
import type { Token } from '../model/token';
import { state } from '../core/state';
import { routines } from '../core/routines';
import { escapeHtml, getRoster } from '../core/helpers';
import { commitChange } from '../core/table-changes';
import { board } from './boardState';
import { nextCopyName } from '../common/boardGeometry';
import { selectToken } from './selection';

/** Every token name of the table, its reserve and every scene, so a copy never repeats one. */
function* knownTokenNames(): Generator<string> {
  for (const t of state.tokens) yield t.name;
  for (const t of getRoster()) yield t.name;
  for (const scene of state.scenes ?? []) {
    const tokens = (scene as { tokens?: unknown }).tokens;
    if (Array.isArray(tokens)) for (const t of tokens) yield (t as Token)?.name;
  }
}

export function cloneToken(token: Token): Token {
  const copy: Token = structuredClone(token);
  copy.id = state.nextId++;
  copy.name = nextCopyName(token.name, knownTokenNames());
  if (copy.pj) copy.pj = false;
  delete copy.dead;
  const size = Number(token.size) || 1;
  const spot = routines.findFreeSpot(token.x + size, token.y, size);
  copy.x = spot.x;
  copy.y = spot.y;
  return copy;
}

export function duplicateTokens(tokens: Token[]): Token[] {
  board.selectedTokenIds.clear();
  const copies = tokens.map((t) => {
    const copy = cloneToken(t);
    state.tokens.push(copy);
    board.selectedTokenIds.add(copy.id);
    return copy;
  });
  if (!copies.length) return copies;
  if (copies.length === 1) {
    board.selectedTokenIds.clear();
    selectToken(copies[0].id);
  } else {
    selectToken(copies[copies.length - 1].id, true);
  }
  const plural = copies.length > 1 ? 's' : '';
  const names = copies.map((c) => `<strong>${escapeHtml(c.name)}</strong>`).join(', ');
  routines.showSystemLine(`Copie${plural} posée${plural} : ${names}.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
  return copies;
}
