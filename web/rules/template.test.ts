import { describe, expect, it } from 'vitest';
import type { RulesSystem } from '../model/campaign';
import { isDndRules } from '../common/customRules';
import { defaultRulesSystem, dndBaseRulesSystem, findSystemStat, overDefaultRulesSystem } from './template';

const summary = (s: RulesSystem) => ({
  scalars: [s.id, s.name, s.die, s.mode, s.statBonus, s.init, s.attacks],
  stats: s.stats!.map((r) => `${r.key} ${r.label} ${r.abbr} ${r.def}`),
  skills: s.skills!.map((r) => `${r.key} ${r.label} ${r.stat}`),
  res: s.res!.map((r) => `${r.key} ${r.label} ${r.color} ${r.max}`),
  vals: s.vals!.map((r) => `${r.key} ${r.label} ${r.abbr} ${r.def}`),
  fields: s.fields!.map((r) => `${r.key} ${r.label}`),
  coins: s.coins!.map((r) => `${r.key} ${r.label}`),
  texts: s.texts,
});

describe('ready-made templates', () => {
  it('"Mon système" holds its four stats, four skills, two gauges, two fields, a value, a coin and its titles', () => {
    expect(summary(defaultRulesSystem())).toEqual({
      scalars: ['custom', 'Mon système', '1d20', 'add', 'value', '1d20+AGI', true],
      stats: ['phy Physique PHY 0', 'agi Agilité AGI 0', 'esp Esprit ESP 0', 'soc Social SOC 0'],
      skills: ['athl Athlétisme phy', 'disc Discrétion agi', 'perc Perception esp', 'pers Persuasion soc'],
      res: ['hp Points de vie #c4524a 10', 'nrg Énergie #6a9be0 5'],
      vals: ['def Défense DEF 10'],
      fields: ['arch Archétype', 'orig Origine'],
      coins: ['pieces Pièces'],
      texts: { desc: '', feats: 'Capacités', inv: 'Équipement', notes: 'Notes' },
    });
  });

  it('the D&D base holds the six abilities, 18 skills, three gauges, five coins, four values and ten fields', () => {
    const s = summary(dndBaseRulesSystem());
    expect(s.scalars).toEqual(['custom', 'D&D 5e (modifiable)', '1d20', 'add', 'dnd', '1d20+DEX', true]);
    expect(s.stats).toEqual(['for Force FOR 10', 'dex Dextérité DEX 10', 'con Constitution CON 10', 'int Intelligence INT 10', 'sag Sagesse SAG 10', 'cha Charisme CHA 10']);
    expect(s.skills).toHaveLength(18);
    expect(s.skills[2]).toBe('athletisme Athlétisme for');
    expect(s.res).toEqual(['hp Points de vie #c4524a 10', 'dv Dés de vie #d6b066 1', 'insp Inspiration #8a6ad8 1']);
    expect(s.coins).toEqual(['pp Platine', 'po Or', 'pe Électrum', 'pa Argent', 'pc Cuivre']);
    expect(s.vals).toEqual(['ca Classe d’armure CA 10', 'niv Niveau NIV 1', 'mai Bonus de maîtrise MAI 2', 'vit Vitesse (m) VIT 9']);
    expect(s.fields.map((f) => f.split(' ')[0])).toEqual(['cls', 'sub', 'race', 'bg', 'align', 'age', 'height', 'weight', 'eyes', 'hair']);
    expect(s.texts).toEqual({ desc: 'Description et histoire', feats: 'Capacités et sorts', inv: 'Équipement', notes: 'Notes' });
  });

  it('each call builds a new record: editing one table’s template leaves the next one whole', () => {
    for (const make of [defaultRulesSystem, dndBaseRulesSystem]) {
      const first = make();
      first.stats!.push({ key: 'x' });
      first.texts!.desc = 'changé';
      expect(make()).not.toEqual(first);
    }
  });
});

describe('isDndRules', () => {
  it.each([
    ['absent', undefined, true],
    ['null', null, true],
    ['id "dnd"', { id: 'dnd' }, true],
    ['no id', { name: 'Sans id' }, true],
    ['id "custom"', { id: 'custom' }, false],
  ] as [string, RulesSystem | null | undefined, boolean][])('%s → %s', (_, system, dnd) => {
    expect(isDndRules(system)).toBe(dnd);
  });
});

describe('an outside template over the default', () => {
  it('keeps the default’s titles when it has none, and becomes custom whatever its id', () => {
    const laid = overDefaultRulesSystem({ id: 'dnd', name: 'Importé', stats: [] });
    expect(laid.id).toBe('custom');
    expect(laid.name).toBe('Importé');
    expect(laid.stats).toEqual([]);
    expect(laid.texts).toEqual(defaultRulesSystem().texts);
    expect(laid.skills).toEqual(defaultRulesSystem().skills);
  });

  it('finds a characteristic by key only', () => {
    expect(findSystemStat(defaultRulesSystem(), 'agi')?.label).toBe('Agilité');
    expect(findSystemStat(defaultRulesSystem(), 'AGI')).toBeUndefined();
    expect(findSystemStat(null, 'agi')).toBeUndefined();
  });
});
