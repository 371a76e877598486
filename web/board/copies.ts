// Copies of tokens (Ctrl+D and the token menu), named after the next free number.
import type { Token } from '../characters/types';
import type { TableState } from '../core/state';
import { routines } from '../core/routines';
import { escapeHtml, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { board } from './boardState';
import { nextCopyName } from './geometry';
import { selectToken } from './selection';

/** Every token name of the table, its reserve and every scene, so a copy never repeats one. */
function* knownTokenNames(table: TableState): Generator<string> {
  for (const t of table.tokens) yield t.name;
  for (const t of table.roster ?? []) yield t.name;
  for (const scene of table.scenes ?? []) {
    const tokens = (scene as { tokens?: unknown }).tokens;
    if (Array.isArray(tokens)) for (const t of tokens) yield (t as Token)?.name;
  }
}

/** Inside a change of the table: a copy of the token beside it, with the table's next id; not placed yet. */
export function cloneToken(table: TableState, token: Token): Token {
  const copy: Token = structuredClone(token);
  copy.id = table.nextId++;
  copy.name = nextCopyName(token.name, knownTokenNames(table));
  if (copy.pj) copy.pj = false;
  delete copy.dead;
  const size = Number(token.size) || 1;
  const spot = routines.findFreeSpot(token.x + size, token.y, size);
  copy.x = spot.x;
  copy.y = spot.y;
  return copy;
}

export function duplicateTokens(tokens: readonly ReadonlyToken[]): ReadonlyToken[] {
  const copies: Token[] = [];
  if (!tokens.length) return copies;
  changeTable({ tokens: 'all' }, (table) => {
    for (const t of tokens) {
      const source = tokenToChange(table, t.id);
      if (!source) continue;
      const copy = cloneToken(table, source);
      table.tokens.push(copy);
      copies.push(copy);
    }
  });
  if (!copies.length) return copies;
  board.selectedTokenIds.clear();
  if (copies.length === 1) {
    selectToken(copies[0].id);
  } else {
    for (const copy of copies) board.selectedTokenIds.add(copy.id);
    selectToken(copies[copies.length - 1].id, true);
  }
  const plural = copies.length > 1 ? 's' : '';
  const names = copies.map((c) => `<strong>${escapeHtml(c.name)}</strong>`).join(', ');
  routines.showSystemLine(`Copie${plural} posée${plural} : ${names}.`);
  return copies;
}
