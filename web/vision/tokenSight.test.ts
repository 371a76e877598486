import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { CELL_SIZE, initialTableState, mergeIntoTable, writableTable as state } from '../core/state';
import { session } from '../core/session';
import { visionSignals } from './signals';
import { tokensSeenThroughFog } from './tokenSight';

function tok(id: number, x: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x, y: 0, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false, ...extra };
}

// Mira sees 6 cells around her; the monsters stand in a row to her east.
const MIRA = tok(1, -8, { pj: true, owner: 'u1', vision: 9 });
const NEAR = tok(2, -5);
const FAR = tok(3, 8);
const OTHERS_PC_FAR = tok(4, 11, { owner: 'u2' });
/** A wall between Mira and everything east of her. */
const WALL = { x1: -6 * CELL_SIZE, y1: -4 * CELL_SIZE, x2: -6 * CELL_SIZE, y2: 4 * CELL_SIZE };
/** A torch over the far monster, 2 cells around. */
const TORCH = { id: 'l1', type: 'torch', x: 8.5 * CELL_SIZE, y: 0.5 * CELL_SIZE, r: 2 };

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.tokens = [MIRA, NEAR, FAR, OTHERS_PC_FAR];
  state.fog = true;
  session.role = 'player';
  session.spectator = false;
  session.currentUser = { id: 'u1', email: '', name: 'Léa' };
  visionSignals.geometryVersion++;
});

describe('the tokens a player lists beside the board', () => {
  it.each([
    ['under the fog: his own and those in his character’s sight', {}, [1, 2]],
    ['without fog: every one', { fog: false }, [1, 2, 3, 4]],
    ['behind a wall: not the one beyond it', { walls: [WALL] }, [1]],
    ['behind a closed door: not the one beyond it', { doors: [{ ...WALL, id: 'd1', open: false }] }, [1]],
    ['behind an open door: the one beyond it', { doors: [{ ...WALL, id: 'd1', open: true }] }, [1, 2]],
    ['on a cell the game master revealed', { revealed: { '8,0': 1 } }, [1, 2, 3]],
    ['by a torch his character sees', { sources: [TORCH] }, [1, 2, 3]],
    ['by a torch behind a wall from his character', { sources: [TORCH], walls: [WALL] }, [1]],
    ['by a torch behind a wall, when lights need no sight', { sources: [TORCH], walls: [WALL], fogLOS: false }, [1, 3]],
  ] as const)('%s', (_case, table, seen) => {
    Object.assign(state, table);
    expect(tokensSeenThroughFog(state.tokens).map((t) => t.id)).toEqual(seen);
  });

  it.each([
    ['the game master', 'gm', false, [1, 2, 3, 4]],
    ['a spectator', 'player', true, [1, 2]],
  ] as const)('as %s', (_case, role, spectator, seen) => {
    session.role = role;
    session.spectator = spectator;
    if (spectator) session.currentUser = { id: 'spectateur', email: '', name: 'Spectateur' };
    expect(tokensSeenThroughFog(state.tokens).map((t) => t.id)).toEqual(seen);
  });
});
