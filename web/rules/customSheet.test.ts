import { beforeEach, describe, expect, it } from 'vitest';
import type { RulesSystem } from '../model/campaign';
import type { Token } from '../characters/types';
import { provideRoutine } from '../core/routines';
import { writableTable as state, ui } from '../core/state';
import { declareAllFallbacks } from '../fallbacks';
import { normalizeSheet } from '../characters/sheets';
import { joinSheetParts } from '../characters/dndSheet';
import { chat } from '../dice/feedState';
import { judgeRollUnder } from '../dice/rolls';
import { renderCustomSheet, refreshCustomSheetValues } from './customSheet';
import { customTestSpec, rollFromCustomSheet } from './customRolls';
import { defaultRulesSystem } from './template';

let token: Token;

function open(system: RulesSystem, sheet: Record<string, unknown> = {}): void {
  state.system = system;
  token = { id: 5, name: 'Ysolde', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 8, max: 10, init: 0, vision: 0, hidden: false };
  normalizeSheet(token);
  Object.assign(token.sheet!, sheet);
  state.tokens = [token];
  document.querySelector('#sheetBody')!.innerHTML = joinSheetParts(renderCustomSheet(token));
  refreshCustomSheetValues(token);
}

const slot = (key: string) => document.querySelector(`#sheetBody [data-d="${key}"]`)?.textContent;
const sections = () => [...document.querySelectorAll<HTMLElement>('#sheetBody details.sec')].map((d) => d.dataset.sec);
const lastCard = () => chat.at(-1)!;

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = '<div id="sheetBody"></div><div id="feed"></div><div id="toast"></div>';
  chat.length = 0;
  ui.advantageMode = 0;
});

describe('values the custom sheet shows and rolls', () => {
  it.each([
    ['PHY 3, value bonus', {}, { stats: { phy: 3 } }, 'cs-phy', '+3', 'cstat:phy', '1d20+3'],
    ['Athlétisme 2 over PHY 3', {}, { stats: { phy: 3 }, skills: { athl: 2 } }, 'ck-athl', '+5', 'cskill:athl', '1d20+5'],
    ['15 with the (value − 10) ÷ 2 bonus', { statBonus: 'dnd' }, { stats: { phy: 15 } }, 'cs-phy', '+2', 'cstat:phy', '1d20+2'],
    ['8 with the (value − 10) ÷ 2 bonus', { statBonus: 'dnd' }, { stats: { phy: 8 } }, 'cs-phy', '\u22121', 'cstat:phy', '1d20-1'],
    ['a d100 stat under its value', { mode: 'under', die: '1d100' }, { stats: { agi: 45 } }, 'cs-agi', '45 %', 'cstat:agi', '1d100'],
    ['a d100 skill at 0 takes its stat’s 45', { mode: 'under', die: '1d100' }, { stats: { agi: 45 }, skills: { disc: 0 } }, 'ck-disc', '45 %', 'cskill:disc', '1d100'],
    ['a d100 skill at 30', { mode: 'under', die: '1d100' }, { stats: { agi: 45 }, skills: { disc: 30 } }, 'ck-disc', '30 %', 'cskill:disc', '1d100'],
    ['an under test on a d20 shows no percent', { mode: 'under' }, { stats: { agi: 12 } }, 'cs-agi', '12', 'cstat:agi', '1d20'],
  ])('%s', (_, over, sheet, key, shown, request, formula) => {
    open({ ...defaultRulesSystem(), ...over }, sheet);
    expect(slot(key)).toBe(shown);
    const [kind, arg] = request.split(':');
    expect(customTestSpec(state.system!, token, kind, arg)?.formula).toBe(formula);
  });

  it('an under test rolls against the value, and a skill at 30 against 30', () => {
    open({ ...defaultRulesSystem(), mode: 'under', die: '1d100' }, { stats: { agi: 45 }, skills: { disc: 30 } });
    expect(customTestSpec(state.system!, token, 'cstat', 'agi')?.options).toMatchObject({ under: 45, title: 'Test de Agilité' });
    expect(customTestSpec(state.system!, token, 'cskill', 'disc')?.options).toMatchObject({ under: 30, title: 'Discrétion' });
  });

  it('names the test and its part label, and rolls the initiative with abbreviations expanded', () => {
    open(defaultRulesSystem(), { stats: { phy: 3, agi: 2 } });
    expect(customTestSpec(state.system!, token, 'cstat', 'phy')?.options).toMatchObject({ title: 'Test de Physique', label: 'Test' });
    expect(customTestSpec(state.system!, token, 'cskill', 'athl')?.options).toMatchObject({ title: 'Athlétisme', label: 'Compétence' });
    expect(customTestSpec(state.system!, token, 'init', '')?.formula).toBe('1d20+2');
    expect(slot('init')).toBe('1d20+2');
    (token.sheet as unknown as { stats: Record<string, number> }).stats.agi = -1;
    refreshCustomSheetValues(token);
    expect(slot('init')).toBe('1d20-1');
    expect(customTestSpec(state.system!, token, 'cstat', 'gone')).toBeNull();
    expect(customTestSpec(state.system!, token, 'cskill', 'gone')).toBeNull();
  });

  it('the subtitle is the first two fields, else the system’s name', () => {
    open(defaultRulesSystem());
    expect(slot('sub')).toBe('Mon système');
    open(defaultRulesSystem(), { fields: { arch: 'Rôdeuse', orig: 'Les marais' } });
    expect(slot('sub')).toBe('Rôdeuse · Les marais');
  });
});

describe('custom sheet layout', () => {
  it('"Mon système" shows its sections in order, with no description title', () => {
    open(defaultRulesSystem());
    expect(sections()).toEqual(['ident', 'carac', 'comp', 'gauges', 'actions', 'caps', 'equip', 'notes', 'suivi']);
    expect(document.querySelector('#sheetBody .quick')!.className).toBe('quick q2 qn');
    expect(document.querySelector('#sheetBody [data-roll="init:"]')!.getAttribute('title')).toBe('Lancer l’initiative : 1d20+AGI');
  });

  it('an empty template shows only the header, the quick row, conditions, rests and the tracking', () => {
    open({ id: 'custom', name: 'Vide', die: '1d6', stats: [], skills: [], res: [{ key: 'hp', label: 'Vigueur' }], fields: [], vals: [], texts: { desc: '', feats: '', inv: '', notes: '' } });
    expect(sections()).toEqual(['suivi']);
    expect(document.querySelector('#sheetBody .quick')!.className).toBe('quick q2');
    expect(document.querySelector('#sheetBody [data-roll="init:"]')).toBeNull();
    expect(document.querySelector('#sheetBody [data-p="hp"]')!.getAttribute('aria-label')).toBe('Vigueur actuels');
  });

  it('a gauge colour reaches the bar only as #rrggbb, else the theme’s gold', () => {
    const system = defaultRulesSystem();
    system.res![1].color = 'red;background-image:url(https://example.org/x)';
    open(system);
    const bar = document.querySelector<HTMLElement>('#sheetBody [data-d="gb-nrg"]')!;
    expect(bar.getAttribute('style')).not.toContain('url');
    expect(bar.style.background).toBe('var(--gold)');
  });

  it('a gauge bar follows its value', () => {
    open(defaultRulesSystem(), { res: { nrg: { v: 2, max: 8 } } });
    expect(document.querySelector<HTMLElement>('#sheetBody [data-d="gb-nrg"]')!.style.width).toBe('25%');
    (token.sheet as unknown as { res: Record<string, { v: number }> }).res.nrg.v = 12;
    refreshCustomSheetValues(token);
    expect(document.querySelector<HTMLElement>('#sheetBody [data-d="gb-nrg"]')!.style.width).toBe('100%');
  });
});

describe('custom actions', () => {
  const withAction = (action: Record<string, unknown>) => open(defaultRulesSystem(), { stats: { phy: 2 }, attacks: [{ name: 'Coup', hit: 0, dbonus: 0, desc: '', ...action }] });

  it.each([
    ['a roll alone', { roll: '1d20+PHY', effect: '' }, ['Jet']],
    ['a roll and an effect', { roll: '1d20+PHY', effect: '1d8+PHY' }, ['Jet', 'Dégâts']],
    ['a typed effect', { roll: '', effect: '1d8', type: 'feu' }, ['Dégâts feu']],
    ['a healing', { roll: '', effect: '2d4+2', type: 'soins' }, ['Soins']],
  ])('%s posts its parts', (_, action, labels) => {
    withAction(action);
    rollFromCustomSheet(token, 'catk', '0');
    expect(lastCard().parts!.map((p) => p.label)).toEqual(labels);
    expect(lastCard().title).toBe('Coup');
  });

  it.each([
    ['both empty', { roll: '', effect: '' }],
    ['an unreadable roll', { roll: '1d20+ZZZ', effect: '1d8' }],
    ['an unreadable effect', { roll: '1d20', effect: 'beaucoup' }],
  ])('%s gives the error line and no card', (_, action) => {
    withAction(action);
    rollFromCustomSheet(token, 'catk', '0');
    expect(chat).toHaveLength(1);
    expect(lastCard().type).toBe('sys');
    expect(lastCard().html).toBe('Formule incomprise dans l’action <b>Coup</b>. Exemple : 1d20+PHY');
  });

  it('an armed advantage turns a leading 1d20 into 2d20kh1 and is spent', () => {
    withAction({ roll: '1d20+PHY', effect: '' });
    ui.advantageMode = 1;
    rollFromCustomSheet(token, 'catk', '0');
    expect(lastCard().parts![0].detail).toMatch(/^2d20kh1/);
    expect(lastCard().note).toBe('avec avantage');
    expect(ui.advantageMode).toBe(0);
  });

  it('an under test on a d100 leaves the advantage armed', () => {
    open({ ...defaultRulesSystem(), mode: 'under', die: '1d100' }, { stats: { agi: 45 } });
    ui.advantageMode = 1;
    rollFromCustomSheet(token, 'cstat', 'agi');
    expect(ui.advantageMode).toBe(1);
    expect(lastCard().outcome).toBeTruthy();
  });

  it('judges no armour class: every target is listed without a verdict', () => {
    const goblin = { ...token, id: 9, name: 'Gobelin' };
    provideRoutine('getTargets', () => [goblin]);
    withAction({ roll: '1d20+PHY', effect: '1d6' });
    rollFromCustomSheet(token, 'catk', '0');
    expect(lastCard().tg).toEqual([{ id: 9, n: 'Gobelin', hit: null }]);
    expect(lastCard().dmg).toBe(lastCard().parts![1].total);
  });

  it('an index with no action, or not a number, does nothing', () => {
    withAction({ roll: '1d20', effect: '' });
    for (const arg of ['3', '-1', '0x0', '']) rollFromCustomSheet(token, 'catk', arg);
    expect(chat).toHaveLength(0);
  });
});

describe('d100 verdicts under 60', () => {
  it.each([
    [1, 'Réussite extrême'],
    [12, 'Réussite extrême'],
    [13, 'Réussite'],
    [60, 'Réussite'],
    [61, 'Échec'],
    [95, 'Échec'],
    [96, 'Échec critique'],
    [100, 'Échec critique'],
  ])('%i → %s', (total, label) => {
    expect(judgeRollUnder(total, 60, '1d100').label).toBe(label);
  });
});
