import { describe, expect, it } from 'vitest';
import { sameAsJson } from './sameAsJson';

const readBack = (value: unknown): unknown => JSON.parse(JSON.stringify(value) ?? 'null');

describe('sameAsJson', () => {
  it.each([
    ['keys in another order', { a: 1, b: [2, 'x'] }, { b: [2, 'x'], a: 1 }, true],
    ['a field left undefined, as its text leaves it out', { a: 1, b: undefined }, { a: 1 }, true],
    ['an undefined item, written null', [1, undefined], [1, null], true],
    ['a number that is not finite, written null', { v: Number.NaN }, { v: null }, true],
    ['a nested value changed', { s: { skills: { a: 1 } } }, { s: { skills: { a: 2 } } }, false],
    ['a field the copy lacks', { a: 1, b: 0 }, { a: 1 }, false],
    ['a field only the copy has', { a: 1 }, { a: 1, b: 0 }, false],
    ['a null field against an absent one', { a: 1, b: null }, { a: 1 }, false],
    ['a list grown', [1, 2], [1], false],
    ['a list against an object with its indexes', ['x'], { 0: 'x' }, false],
    ['a string against a number', { v: '1' }, { v: 1 }, false],
    ['a date, whose text its own toJSON writes', { at: new Date(0) }, readBack({ at: new Date(0) }), false],
  ])('%s', (_case, value, copy, same) => {
    expect(sameAsJson(value, copy)).toBe(same);
  });

  it('takes a value as the same as its own text read back', () => {
    const token = { id: 3, x: 1.5, hidden: false, owner: '', conds: [], sheet: { cls: 'Clerc', saves: { for: true }, attacks: [{ dmg: '1d8' }] } };
    expect(sameAsJson(token, readBack(token))).toBe(true);
  });
});
