import { describe, expect, it } from 'vitest';
import { setByPath } from './setByPath';

describe('setByPath', () => {
  it('creates missing steps and follows array positions', () => {
    const target: Record<string, unknown> = { sheet: { attacks: [{ name: 'a' }, { name: 'b' }] } };
    setByPath(target, 'sheet.attacks.1.name', 'Hache');
    setByPath(target, 'sheet.coins.po', 3);
    expect(target).toEqual({ sheet: { attacks: [{ name: 'a' }, { name: 'Hache' }], coins: { po: 3 } } });
  });

  it.each(['__proto__.polluted', 'sheet.constructor.prototype.polluted', 'prototype.x', 'a.__proto__'])(
    'refuses %s',
    (path) => {
      const target = {};
      expect(setByPath(target, path, 'yes')).toBe(false);
      expect(({} as Record<string, unknown>).polluted).toBeUndefined();
      expect(target).toEqual({});
    },
  );
});
