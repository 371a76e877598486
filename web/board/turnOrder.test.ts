import { describe, expect, it } from 'vitest';
import { orderWithout } from './turnOrder';

const order = (...ids: number[]) => ids.map((id) => ({ id }));

describe('leaving the initiative order', () => {
  it.each([
    ['the active combatant, last in the order: the first plays', order(1, 2, 3), 2, 3, [0, 1], 0],
    ['the active combatant in the middle: the next one plays', order(1, 2, 3), 1, 2, [0, 2], 1],
    ['one before the active combatant: the same one keeps playing', order(1, 2, 3), 2, 1, [1, 2], 1],
    ['one after the active combatant', order(1, 2, 3), 0, 3, [0, 1], 0],
    ['the only one: nobody plays', order(1), 0, 1, [], -1],
    ['outside combat the turn stays off', order(1, 2), -1, 1, [1], -1],
    ['a token not in the order changes nothing', order(1, 2), 1, 7, [0, 1], 1],
  ])('%s', (_case, entries, turn, id, kept, next) => {
    expect(orderWithout(entries, turn, id)).toEqual({ kept, turn: next });
  });
});
