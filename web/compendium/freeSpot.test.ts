import { describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { findFreeSpot } from './freeSpot';

const tok = (x: number, y: number, size = 1) => ({ id: x * 100 + y, x, y, size }) as Token;

describe('findFreeSpot', () => {
  it.each([
    ['an empty board gives the cell asked', [], [3, 4, 1], { x: 3, y: 4 }],
    ['around a size 2 token at the origin, a size 1 goes up-left', [tok(0, 0, 2)], [0, 0, 1], { x: -1, y: -1 }],
    ['a free cell next to the wanted one', [tok(5, 5)], [5, 5, 1], { x: 4, y: 4 }],
    ['a size 2 block needs its four cells free', [tok(1, 0)], [0, 0, 2], { x: -1, y: -1 }],
    ['half-cell positions count by their rounded cell', [tok(2.4, 2.4)], [2, 2, 1], { x: 1, y: 1 }],
  ] as const)('%s', (_label, tokens, [x, y, size], expected) => {
    expect(findFreeSpot(x, y, size, tokens as readonly Token[])).toEqual(expected);
  });

  it('stacks on the wanted cell when nothing is free within eleven rings', () => {
    const crowd: Token[] = [];
    for (let x = -12; x <= 12; x++) for (let y = -12; y <= 12; y++) crowd.push(tok(x, y));
    expect(findFreeSpot(0, 0, 1, crowd)).toEqual({ x: 0, y: 0 });
    crowd.pop();
    expect(findFreeSpot(0, 0, 1, crowd)).toEqual({ x: 0, y: 0 });
  });
});
