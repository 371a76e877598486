import { describe, expect, it } from 'vitest';
import type { CustomSheet, Token } from '../model/token';
import type { RulesSystem } from '../model/campaign';
import { activeCustomSystem, customSkillValue, expandSystemAbbreviations, newCustomAction } from './customRules';

const SYSTEM: RulesSystem = {
  id: 'custom',
  mode: 'add',
  statBonus: 'value',
  stats: [
    { key: 'phy', abbr: 'PHY', def: 0 },
    { key: 'agi', abbr: 'AGI', def: 0 },
  ],
  vals: [{ key: 'def', abbr: 'DEF', def: 10 }],
  skills: [
    { key: 'athl', stat: 'phy' },
    { key: 'free', stat: '' },
  ],
  res: [
    { key: 'hp', max: 10 },
    { key: 'nrg', max: 5 },
  ],
  fields: [{ key: 'arch' }, { key: 'orig' }],
};

function token(name: string): Token {
  return { id: 1, name, color: '#7d2018', x: 0, y: 0, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false };
}

describe('custom rules maths', () => {
  const t = { ...token('A'), sheet: { kind: 'custom', stats: { phy: 3, agi: -1 }, vals: { def: 12 }, skills: { athl: 2 } } } as unknown as Token;
  it.each([
    ['1d20 + AGI', '1d20-1'],
    ['1d20+PHYS', '1d20+PHYS'],
    ['AGI', '-1'],
    ['1d20 - AGI', '1d20+1'],
    ['+DEF', '12'],
    ['  ', ''],
  ])('expands %j to %j', (formula, expected) => expect(expandSystemAbbreviations(formula, t, SYSTEM)).toBe(expected));

  it.each([
    ['a custom system', { system: SYSTEM }, '2d6+3'],
    ['D&D 5e, which has no abbreviations', {}, '2d6 + PHY'],
  ])('expands with the table’s rules: %s', (_l, table, expected) => {
    expect(expandSystemAbbreviations('2d6 + PHY', t, activeCustomSystem(table))).toBe(expected);
  });

  it.each([
    ['the system’s die and first stat', { ...SYSTEM, die: '1d100' }, '1d100+PHY'],
    ['1d20 without a die', SYSTEM, '1d20+PHY'],
    ['the die alone without stats', { ...SYSTEM, die: '2d10', stats: [] }, '2d10'],
  ])('a new action rolls %s', (_l, system, roll) => {
    expect(newCustomAction(system)).toMatchObject({ name: 'Nouvelle action', roll, effect: '' });
  });

  it.each([
    ['add mode: skill plus linked stat', { ...SYSTEM }, 'athl', 5],
    ['add mode, D&D bonus', { ...SYSTEM, statBonus: 'dnd' }, 'athl', 2 + Math.floor((3 - 10) / 2)],
    ['under mode: the skill value', { ...SYSTEM, mode: 'under' }, 'athl', 2],
    ['no linked stat', { ...SYSTEM }, 'free', 0],
  ])('%s', (_l, system, key, expected) => expect(customSkillValue(system, t.sheet as CustomSheet, key)).toBe(expected));

  it('under mode falls back on the linked stat when the skill is 0', () => {
    const s = { kind: 'custom', stats: { phy: 40 }, skills: {} } as unknown as CustomSheet;
    expect(customSkillValue({ ...SYSTEM, mode: 'under' }, s, 'athl')).toBe(40);
  });
});
