import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../characters/types';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { provideRoutine } from '../core/routines';
import { board } from './boardState';
import { duplicateTokens } from './copies';

function tok(id: number, name: string, extra: Partial<Token> = {}): Token {
  return { id, name, color: '#7d2018', x: 2, y: 3, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.tokens = [tok(1, 'Ogre', { pj: true, dead: true }), tok(2, 'Gob <b>')];
  state.scenes = [{ id: 's2', name: 'Port', pjPos: {}, view: null, tokens: [tok(9, 'Ogre 2')] }];
  state.nextId = 10;
  board.selectedTokenIds.clear();
  ui.selectedTokenId = null;
});

describe('duplicateTokens', () => {
  it('copies one token beside itself with the next free name across scenes and selects it', () => {
    const save = vi.fn();
    const line = vi.fn();
    provideRoutine('doSave', save);
    provideRoutine('showSystemLine', line);
    const [copy] = duplicateTokens([state.tokens[0]]);
    expect(copy).toMatchObject({ id: 10, name: 'Ogre 3', pj: false, x: 3, y: 3 });
    expect(copy.dead).toBeUndefined();
    expect(state.nextId).toBe(11);
    expect(ui.selectedTokenId).toBe(10);
    expect(board.selectedTokenIds.size).toBe(0);
    expect(save).toHaveBeenCalledOnce();
    expect(line).toHaveBeenCalledWith('Copie posée : <strong>Ogre 3</strong>.');
  });

  it('copies a group, keeps the copies selected and escapes their names', () => {
    const line = vi.fn();
    provideRoutine('showSystemLine', line);
    const copies = duplicateTokens(state.tokens.slice());
    expect(copies.map((c) => c.id)).toEqual([10, 11]);
    expect([...board.selectedTokenIds]).toEqual([10, 11]);
    expect(ui.selectedTokenId).toBe(11);
    expect(line.mock.calls[0][0]).toBe('Copies posées : <strong>Ogre 3</strong>, <strong>Gob &lt;b&gt; 2</strong>.');
  });

  it('looks for room one token width to the right, a missing size counting as one cell', () => {
    const spot = vi.fn((x: number, y: number) => ({ x, y }));
    provideRoutine('findFreeSpot', spot);
    state.tokens.push(tok(3, 'Géant', { size: 3 }), { ...tok(4, 'Rat'), size: undefined as unknown as number });
    duplicateTokens(state.tokens.slice(2));
    expect(spot.mock.calls).toEqual([
      [5, 3, 3],
      [3, 3, 1],
    ]);
  });
});
