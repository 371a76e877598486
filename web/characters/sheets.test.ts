import { beforeEach, describe, expect, it } from 'vitest';
import type { CustomSheet, Token } from './types';
import { writableTable as state } from '../core/state';
import { damageTypeSelectHtml, normalizeSheet, sheetSubtitle } from './sheets';
import { setByPath } from './setByPath';
import { newDndSheet } from './samples';
import type { RulesSystem } from '../model/campaign';
import { customSkillValue, expandSystemAbbreviations, newCustomAction } from './customRules';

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

beforeEach(() => {
  state.system = undefined;
});

describe('normalizeSheet', () => {
  it('gives a sample-named token a copy of the sample and its initiative', () => {
    const ogre = normalizeSheet(token('Ogre'));
    expect(ogre.sheet).toMatchObject({ ac: 11, speed: 12 });
    expect(ogre.init).toBe(-1);
    ogre.sheet!.ac = 99;
    expect(normalizeSheet(token('Ogre')).sheet).toMatchObject({ ac: 11 });
  });

  it('gives any other name the blank adventurer and leaves an existing sheet alone', () => {
    const t = normalizeSheet(token('Brunehilde'));
    expect(t.sheet).toMatchObject({ cls: 'Aventurier', level: 1, ac: 10 });
    (t.sheet as { ac: number }).ac = 15;
    t.init = 7;
    normalizeSheet(t);
    expect(t.sheet).toMatchObject({ ac: 15 });
    expect(t.init).toBe(7);
  });

  it('does not take a sample from an inherited property name', () => {
    expect(normalizeSheet(token('constructor')).sheet).toMatchObject({ cls: 'Aventurier' });
  });

  it('under D&D a token with only a parked D&D sheet gets it back', () => {
    const parked = { ...newDndSheet(), ac: 17 };
    const t = normalizeSheet({ ...token('Ogre'), sheetDnd: parked });
    expect(t.sheet).toBe(parked);
    expect(t.sheetDnd).toBeUndefined();
  });

  it('parks the D&D sheet across two rules switches and fills the custom one', () => {
    const t = normalizeSheet(token('Aldric'));
    (t.sheet as { notes: string }).notes = 'édité';
    const dnd = t.sheet;
    state.system = SYSTEM;
    normalizeSheet(t);
    expect(t.sheet).toMatchObject({ kind: 'custom', stats: { phy: 0, agi: 0 }, vals: { def: 10 }, res: { nrg: { v: 5, max: 5 } } });
    expect(t.sheetDnd).toBe(dnd);
    const custom = t.sheet;
    state.system = undefined;
    normalizeSheet(t);
    expect(t.sheet).toBe(dnd);
    expect(t.sheet).toMatchObject({ notes: 'édité' });
    expect(t.sheetCustom).toBe(custom);
    expect(t.sheetDnd).toBeUndefined();
  });

  it.each([
    ['D&D', undefined, {}],
    ['custom', SYSTEM, { kind: 'custom' }],
  ] as const)('under %s rules drops the entries of actions, items and abilities that are no records', (_rules, system, base) => {
    state.system = system;
    const attack = { name: 'Épée' };
    const t = { ...token('A'), sheet: { ...base, attacks: [null, 3, attack, [1]], items: ['x', { name: 'Corde' }], abil: [{ name: 'Rage' }] } } as unknown as Token;
    const abil = (t.sheet as { abil: unknown[] }).abil;
    normalizeSheet(t);
    expect(t.sheet).toMatchObject({ attacks: [attack], items: [{ name: 'Corde' }] });
    expect((t.sheet as { abil: unknown[] }).abil).toBe(abil);
  });

  it('under custom rules keeps a custom sheet and its parked D&D sheet untouched', () => {
    state.system = SYSTEM;
    const parked = { cls: 'x' };
    const t = { ...token('A'), sheet: { kind: 'custom', stats: { phy: 4 } } as CustomSheet, sheetDnd: parked } as unknown as Token;
    normalizeSheet(t);
    expect(t.sheetDnd).toBe(parked);
    expect((t.sheet as CustomSheet).stats).toEqual({ phy: 4, agi: 0 });
  });
});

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

  it('expands with the table’s own system by default', () => {
    state.system = SYSTEM;
    expect(expandSystemAbbreviations('2d6 + PHY', t)).toBe('2d6+3');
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

describe('texts', () => {
  it('subtitles a D&D sheet with class, level and species', () => {
    expect(sheetSubtitle(normalizeSheet(token('Aldric')))).toBe('Guerrier 3 · Humain');
    expect(sheetSubtitle({ ...token('x'), sheet: { cls: '', level: 2, race: 'Elfe' } } as unknown as Token)).toBe('Elfe');
  });

  it('lists a free damage type after the fourteen, selected, and escapes it', () => {
    const html = damageTypeSelectHtml('sheet.attacks.0.type', 'perforant (+1d8 froid)');
    const options = html.match(/<option[^>]*>[^<]*<\/option>/g)!;
    expect(options).toHaveLength(16);
    expect(options[15]).toBe('<option value="perforant (+1d8 froid)" selected>perforant (+1d8 froid)</option>');
    expect(options[1]).toContain('>Tranchant<');
    expect(damageTypeSelectHtml('p', '"><script>')).not.toContain('<script>');
  });
});
