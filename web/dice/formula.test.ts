import { describe, expect, it } from 'vitest';
import { queueDice, queuedDiceLeft } from './testDice';
import { rollFormula } from './formula';

describe('rollFormula', () => {
  const readable: { formula: string; dice: number[]; total: number; detail: string; nat: number | null }[] = [
    { formula: '1d20+5', dice: [14], total: 19, detail: '1d20 [14] + 5', nat: 14 },
    { formula: '2d20kh1+3', dice: [17, 4], total: 20, detail: '2d20kh1 [17, (4)] + 3', nat: 17 },
    { formula: '4d6kh3', dice: [3, 5, 1, 6], total: 14, detail: '4d6kh3 [3, 5, (1), 6]', nat: null },
    { formula: '1d8-1d4', dice: [6, 2], total: 4, detail: '1d8 [6] − 1d4 [2]', nat: null },
    { formula: '-2+1d6', dice: [4], total: 2, detail: '− 2 + 1d6 [4]', nat: null },
    { formula: '7', dice: [], total: 7, detail: '+ 7', nat: null },
    { formula: '0', dice: [], total: 0, detail: '+ 0', nat: null },
    { formula: '+5', dice: [], total: 5, detail: '+ 5', nat: null },
    { formula: 'D20', dice: [9], total: 9, detail: '1d20 [9]', nat: 9 },
    { formula: '1 d 20 + 5', dice: [9], total: 14, detail: '1d20 [9] + 5', nat: 9 },
    { formula: '1d20 5', dice: [100], total: 100, detail: '1d205 [100]', nat: null },
    { formula: '01d06', dice: [3], total: 3, detail: '1d6 [3]', nat: null },
    { formula: '1d1', dice: [1], total: 1, detail: '1d1 [1]', nat: null },
    { formula: '1d1000', dice: [777], total: 777, detail: '1d1000 [777]', nat: null },
    { formula: '4d6kh0', dice: [1, 2, 3, 4], total: 0, detail: '4d6kh0 [(1), (2), (3), (4)]', nat: null },
    { formula: '2d6kh5', dice: [2, 6], total: 8, detail: '2d6kh5 [2, 6]', nat: null },
    { formula: '2d6kh1', dice: [5, 5], total: 5, detail: '2d6kh1 [5, (5)]', nat: null },
    { formula: '3d6kl2', dice: [4, 1, 4], total: 5, detail: '3d6kl2 [4, 1, (4)]', nat: null },
    { formula: '1d20+1d20', dice: [3, 18], total: 21, detail: '1d20 [3] + 1d20 [18]', nat: 3 },
    { formula: '2d20', dice: [3, 18], total: 21, detail: '2d20 [3, 18]', nat: null },
    { formula: '-1d20', dice: [12], total: -12, detail: '− 1d20 [12]', nat: 12 },
    { formula: '2d20kl1', dice: [1, 20], total: 1, detail: '2d20kl1 [1, (20)]', nat: 1 },
    { formula: '1d20d6', dice: [10, 2], total: 12, detail: '1d20 [10] + 1d6 [2]', nat: 10 },
    { formula: '2d6kh1d4', dice: [3, 6, 4], total: 10, detail: '2d6kh1 [(3), 6] + 1d4 [4]', nat: null },
    { formula: '2D6KH1', dice: [3, 6], total: 6, detail: '2d6kh1 [(3), 6]', nat: null },
    { formula: '1d4+007', dice: [2], total: 9, detail: '1d4 [2] + 007', nat: null },
    { formula: '9007199254740991', dice: [], total: 9007199254740991, detail: '+ 9007199254740991', nat: null },
  ];

  it.each(readable)('$formula gives $total', ({ formula, dice, total, detail, nat }) => {
    queueDice(...dice);
    const r = rollFormula(formula);
    expect(r).not.toBeNull();
    expect({ total: r!.total, detail: r!.detail, nat: r!.nat }).toEqual({ total, detail, nat });
    expect(r!.dice.map((d) => d.v)).toEqual(dice);
    expect(queuedDiceLeft()).toBe(0);
  });

  it('lists every die with its faces and marks the dropped ones', () => {
    queueDice(17, 4, 3);
    expect(rollFormula('2d20kh1+1d6')!.dice).toEqual([
      { f: 20, v: 17, kept: true },
      { f: 20, v: 4, kept: false },
      { f: 6, v: 3, kept: true },
    ]);
  });

  it('lowers a count above 100 to 100 dice', () => {
    queueDice(...Array.from({ length: 100 }, () => 1));
    const r = rollFormula('200d6')!;
    expect(r.dice).toHaveLength(100);
    expect(r.total).toBe(100);
    expect(r.detail.startsWith('100d6 [')).toBe(true);
  });

  const unreadable = [
    '', '   ', '1d20+', '+', '--5', '2d6*2', '1d6!', 'd%', '1d20k1', '4d6kh', '0d6', '1d0', '1d1001', 'abc',
    '1d20+5x', '2d6 + ', '00d6',
    // Larger than the largest exact integer: the total could not be trusted, nor stored.
    '9007199254740992', '1d6+99999999999999999999', '1' + '0'.repeat(400),
  ];
  it.each(unreadable)('%j gives null without rolling', (formula) => {
    queueDice();
    expect(rollFormula(formula)).toBeNull();
  });

  it('never throws on text that is not a formula', () => {
    queueDice();
    for (const junk of [undefined, null, 12, {}, 'd'.repeat(10_000)]) {
      expect(() => rollFormula(junk as unknown as string)).not.toThrow();
    }
  });
});
