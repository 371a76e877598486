import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { queueDice, queuedDiceLeft } from './testDice';
import type { CharacterSheet, Token } from '../characters/types';
import { session } from '../core/session';
import { writableTable as state, ui } from '../core/state';
import { chat, chatChoices } from './feedState';
import { expandShortcutFormula, listShortcuts, runShortcut, shortcutParts, shortcutToken } from './shortcuts';

const hero = (fields: Partial<CharacterSheet> = {}): Token =>
  ({
    id: 7,
    name: 'Ayla',
    color: '#c0392b',
    x: 0,
    y: 0,
    size: 1,
    hp: 10,
    max: 10,
    init: 0,
    vision: 0,
    hidden: false,
    sheet: { level: 5, stats: { for: 8, dex: 16, con: 12, int: 10, sag: 10, cha: 14 }, saves: {}, skills: {}, ...fields },
  }) as Token;

describe('shortcutParts', () => {
  it.each([
    { text: 'Attaque: 1d20+DEX+MAÎ ; Dégâts: 1d6+DEX+3d6', parts: [['Attaque', '1d20+DEX+MAÎ'], ['Dégâts', '1d6+DEX+3d6']] },
    { text: '2d6 ; ; 1d4', parts: [['Total', '2d6'], ['Total', '1d4']] },
    { text: `${'x'.repeat(24)}: 1d6`, parts: [['x'.repeat(24), '1d6']] },
    { text: `${'x'.repeat(25)}: 1d6`, parts: [['Total', `${'x'.repeat(25)}: 1d6`]] },
    { text: 'Soin :1d8', parts: [['Soin', '1d8']] },
    { text: 'Rien:', parts: [['Total', 'Rien:']] },
    { text: ' ; ', parts: [] },
  ])('$text', ({ text, parts }) => {
    expect(shortcutParts(text).map((p) => [p.label, p.formula])).toEqual(parts);
  });
});

describe('expandShortcutFormula under D&D', () => {
  afterEach(() => {
    state.system = null;
  });
  it.each([
    { formula: '1d20+DEX+MAÎ', out: '1d20+3+3' },
    { formula: '1d20+dex+maî', out: '1d20+3+3' },
    { formula: '1d20+@DEX+@MAI', out: '1d20+3+3' },
    { formula: '1d20+FOR', out: '1d20-1' },
    { formula: '1d20 + FOR', out: '1d20 -1' },
    { formula: '1d20-FOR', out: '1d20+1' },
    { formula: '1d8+NIV', out: '1d8+5' },
    { formula: '1d20+CHAR', out: '1d20+CHAR' },
    { formula: '1d20+DEXé', out: '1d20+DEXé' },
    { formula: '1d20+ADEX', out: '1d20+A3' },
  ])('$formula → $out', ({ formula, out }) => {
    expect(expandShortcutFormula(formula, hero())).toBe(out);
  });

  it('counts level 1 and scores of 10 on a sheet that lacks them', () => {
    const t = hero();
    t.sheet = {} as CharacterSheet;
    expect(expandShortcutFormula('NIV+MAÎ+DEX', t)).toBe('1+2+0');
  });

  it('leaves the formula as it is without a token', () => {
    expect(expandShortcutFormula('1d20+FOR', undefined)).toBe('1d20+FOR');
  });

  it('uses the custom system abbreviations under custom rules', () => {
    state.system = { id: 'custom', stats: [{ key: 'agi', label: 'Agilité', abbr: 'AGI' }], statBonus: 'value' };
    const t = hero();
    t.sheet = { kind: 'custom', stats: { agi: -2 } };
    expect(expandShortcutFormula('1d20-AGI', t)).toBe('1d20+2');
    expect(expandShortcutFormula('1d20+DEX', t)).toBe('1d20+DEX');
  });
});

describe('running shortcuts', () => {
  beforeEach(() => {
    chat.length = 0;
    session.role = 'local';
    session.currentUser = null;
    ui.advantageMode = 0;
    chatChoices.chatSpeaker = 'mj';
    state.tokens = [hero({ macros: [{ name: 'Attaque sournoise', f: 'Attaque: 1d20+DEX ; Dégâts: 1d6+DEX+3d6' }] })];
    state.gmMacros = [{ name: 'Force', f: '1d20+FOR' }, { name: '', f: 'Attaque: 1d20+5 ; Dégâts: 1d20' }];
    document.body.innerHTML = '<div id="feed"></div><button id="advBtn"></button><button id="disBtn"></button>';
  });
  afterEach(() => {
    state.gmMacros = undefined;
  });

  it('lists the speaking token\'s shortcuts, then the game master\'s', () => {
    chatChoices.chatSpeaker = '7';
    expect(shortcutToken()?.id).toBe(7);
    expect(listShortcuts().map((s) => `${s.owner}:${s.index}`)).toEqual(['7:0', 'gm:0', 'gm:1']);
    session.role = 'player';
    session.currentUser = { id: 'u1', email: '', name: 'Lou' };
    expect(listShortcuts()).toEqual([]);
    state.tokens[0].owner = 'u1';
    expect(listShortcuts().map((s) => `${s.owner}:${s.index}`)).toEqual(['7:0']);
  });

  it('rolls every part into one card spoken by its token', () => {
    queueDice(15, 4, 1, 2, 3);
    runShortcut(7, 0);
    expect(queuedDiceLeft()).toBe(0);
    expect(chat).toHaveLength(1);
    expect(chat[0]).toMatchObject({ type: 'roll', title: 'Attaque sournoise', note: '', sp: { sid: 7, name: 'Ayla' } });
    expect(chat[0].parts?.map((p) => [p.label, p.total])).toEqual([
      ['Attaque', 18],
      ['Dégâts', 13],
    ]);
  });

  it('spends the advantage on the first part only', () => {
    ui.advantageMode = 1;
    queueDice(3, 17, 11);
    runShortcut('gm', 1);
    expect(chat[0]).toMatchObject({ title: 'Jet', note: 'avec avantage', sp: null });
    expect(chat[0].parts?.map((p) => [p.label, p.total, p.dice.length])).toEqual([
      ['Attaque', 22, 2],
      ['Dégâts', 11, 1],
    ]);
    expect(ui.advantageMode).toBe(0);
  });

  it('refuses a game master\'s shortcut that needs a token while he speaks as himself', () => {
    runShortcut('gm', 0);
    expect(chat).toHaveLength(1);
    expect(chat[0]).toMatchObject({ type: 'sys', html: 'Raccourci « Force » : formule incomprise (1d20+FOR).' });
  });

  it('rolls a game master\'s shortcut with the speaking token\'s numbers and voice', () => {
    chatChoices.chatSpeaker = '7';
    queueDice(10);
    runShortcut('gm', 0);
    expect(chat[0]).toMatchObject({ type: 'roll', title: 'Force', sp: { sid: 7 } });
    expect(chat[0].parts?.[0].total).toBe(9);
  });

  it('does nothing for a shortcut that is not there', () => {
    runShortcut('gm', 5);
    runShortcut(99, 0);
    expect(chat).toHaveLength(0);
  });
});
