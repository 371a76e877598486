import { describe, expect, it } from 'vitest';
import type { Attack, CharacterSheet } from '../model/token';
import { newDndSheet } from './sampleSheets';
import {
  actionSaveDc,
  attackBonus,
  damageFormula,
  formatSigned,
  formulaSuffix,
  initiativeFormula,
  proficiencyBonus,
  saveBonus,
  skillBonus,
  spellAttackBonus,
  spellSaveDc,
  statModifier,
} from './sheetMath';

function sheet(patch: Partial<CharacterSheet> = {}): CharacterSheet {
  return { ...newDndSheet(), ...patch };
}

function attack(patch: Partial<Attack>): Attack {
  return { name: 'a', stat: 'for', hit: 0, dmg: '', dbonus: 0, type: '', ...patch };
}

describe('statModifier', () => {
  it.each([
    [1, -5],
    [8, -1],
    [9, -1],
    [10, 0],
    [11, 0],
    [14, 2],
    [30, 10],
    [0, 0],
    ['', 0],
    ['abc', 0],
    [undefined, 0],
    ['15', 2],
  ])('score %j gives %i', (score, mod) => expect(statModifier(score)).toBe(mod));
});

describe('proficiencyBonus', () => {
  it.each([
    [0, 2],
    ['', 2],
    [undefined, 2],
    [1, 2],
    [4, 2],
    [5, 3],
    [8, 3],
    [9, 4],
    [13, 5],
    [17, 6],
    [20, 6],
    [21, 7],
  ])('level %j gives %i', (level, bonus) => expect(proficiencyBonus({ level: level as number })).toBe(bonus));
});

describe('saves and skills', () => {
  const base = sheet({ level: 5, stats: { for: 16, dex: 14, con: 12, int: 8, sag: 10, cha: 9 } });
  it.each([
    ['save without proficiency', () => saveBonus(base, 'for'), 3],
    ['save with proficiency', () => saveBonus({ ...base, saves: { for: true } }, 'for'), 6],
    ['skill without pip', () => skillBonus(base, 'acrobaties'), 2],
    ['skill with proficiency', () => skillBonus({ ...base, skills: { acrobaties: 1 } }, 'acrobaties'), 5],
    ['skill with expertise', () => skillBonus({ ...base, skills: { acrobaties: 2 } }, 'acrobaties'), 8],
    ['skill of a low stat', () => skillBonus(base, 'arcanes'), -1],
    ['unknown skill', () => skillBonus(base, 'cuisine'), 0],
    [
      'goblin sneaking (DEX 14, level 1, expertise)',
      () => skillBonus(sheet({ level: 1, stats: { ...base.stats, dex: 14 }, skills: { discretion: 2 } }), 'discretion'),
      6,
    ],
  ])('%s', (_label, compute, expected) => expect(compute()).toBe(expected));
});

describe('attacks, damage and difficulty classes', () => {
  const s = sheet({ level: 1, stats: { for: 14, dex: 8, con: 10, int: 17, sag: 10, cha: 10 } });
  it.each([
    ['to-hit: mod + proficiency', attackBonus(attack({}), s), 4],
    ['to-hit with a +1 weapon', attackBonus(attack({ hit: 1 }), s), 5],
    ['to-hit with a low stat', attackBonus(attack({ stat: 'dex' }), s), 1],
    ['save DC of a noatk action', actionSaveDc(attack({ stat: 'int', noatk: true }), s), 13],
    ['spell save DC', spellSaveDc({ ...s, spellStat: 'int' }), 13],
    ['spell attack', spellAttackBonus({ ...s, spellStat: 'int' }), 5],
    ['spell DC without a spell stat', spellSaveDc(s), 10],
  ])('%s', (_label, value, expected) => expect(value).toBe(expected));

  it.each([
    ['empty dice, stat and bonus', attack({ dbonus: 1 }), '1d4+3'],
    ['nomod keeps the bonus', attack({ dbonus: 1, nomod: true }), '1d4+1'],
    ['nomod without bonus', attack({ nomod: true }), '1d4'],
    ['negative modifier uses ASCII minus', attack({ stat: 'dex', dmg: '1d6' }), '1d6-1'],
    ['modifier cancelled by a penalty', attack({ stat: 'dex', dmg: '2d6', dbonus: 1 }), '2d6'],
  ])('damage: %s', (_label, a, formula) => expect(damageFormula(a, s)).toBe(formula));

  it('initiative formula carries the DEX modifier', () => {
    expect(initiativeFormula(s)).toBe('1d20-1');
    expect(initiativeFormula(sheet())).toBe('1d20');
  });
});

describe('number formatting', () => {
  it.each([
    [0, '+0', ''],
    [3, '+3', '+3'],
    [-2, '\u22122', '-2'],
  ])('%i shows %s and adds %j to a formula', (n, shown, suffix) => {
    expect(formatSigned(n)).toBe(shown);
    expect(formulaSuffix(n)).toBe(suffix);
  });
});
