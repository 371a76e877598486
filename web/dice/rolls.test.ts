import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queueDice, queuedDiceLeft } from './testDice';
import type { Attack, CharacterSheet, Token } from '../model/token';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { ui } from '../core/state';
import { chat, chatChoices } from './feedState';
import { criticalDamageFormula, judgeRollUnder, MAX_FORMULA_LENGTH, rollAndPost, rollAttack } from './rolls';
import { changeDicePool } from './tray';

describe('judgeRollUnder', () => {
  const cases: { total: number; threshold: number; formula: string; outcome: string; label: string }[] = [
    { total: 1, threshold: 50, formula: '1d100', outcome: 'crit', label: 'Réussite extrême' },
    { total: 10, threshold: 50, formula: '1d100', outcome: 'crit', label: 'Réussite extrême' },
    { total: 11, threshold: 50, formula: '1d100', outcome: 'ok', label: 'Réussite' },
    { total: 50, threshold: 50, formula: '1D100', outcome: 'ok', label: 'Réussite' },
    { total: 51, threshold: 50, formula: '1d100', outcome: 'ko', label: 'Échec' },
    { total: 95, threshold: 50, formula: '1d100', outcome: 'ko', label: 'Échec' },
    { total: 96, threshold: 50, formula: '1d100', outcome: 'fumble', label: 'Échec critique' },
    { total: 100, threshold: 50, formula: '1d100', outcome: 'fumble', label: 'Échec critique' },
    { total: 96, threshold: 97, formula: '1d100', outcome: 'ok', label: 'Réussite' },
    { total: 1, threshold: 0, formula: '1d100', outcome: 'ko', label: 'Échec' },
    { total: 1, threshold: 4, formula: '1d100', outcome: 'ok', label: 'Réussite' },
    { total: 1, threshold: 12, formula: '1d20', outcome: 'ok', label: 'Réussite' },
    { total: 12, threshold: 12, formula: '1d20', outcome: 'ok', label: 'Réussite' },
    { total: 13, threshold: 12, formula: '1d20', outcome: 'ko', label: 'Échec' },
    { total: 20, threshold: 12, formula: '1d20', outcome: 'ko', label: 'Échec' },
  ];
  it.each(cases)('$total under $threshold on $formula is $label', ({ total, threshold, formula, outcome, label }) => {
    expect(judgeRollUnder(total, threshold, formula)).toEqual({ outcome, label });
  });
});

const sheet = { level: 1, stats: { for: 16, dex: 12, con: 10, int: 10, sag: 10, cha: 10 } } as CharacterSheet;
const attack = (fields: Partial<Attack>): Attack => ({ name: 'Épée', stat: 'for', hit: 0, dmg: '1d8+2', dbonus: 0, type: 'tranchant', ...fields });

describe('criticalDamageFormula', () => {
  const cases: { fields: Partial<Attack>; formula: string }[] = [
    { fields: {}, formula: '1d8+2+1d8+2+3' },
    { fields: { dmg: '' }, formula: '1d4+1d4+3' },
    { fields: { dmg: '2d6', dbonus: 1 }, formula: '2d6+2d6+4' },
    { fields: { dmg: '1d10', nomod: true }, formula: '1d10+1d10' },
    { fields: { dmg: '1d6', stat: 'int', dbonus: -1 }, formula: '1d6+1d6-1' },
  ];
  it.each(cases)('$formula', ({ fields, formula }) => {
    expect(criticalDamageFormula(attack(fields), sheet)).toBe(formula);
  });
});

describe('posting rolls', () => {
  beforeEach(() => {
    chat.length = 0;
    session.role = 'local';
    document.body.innerHTML = '<div id="feed"></div><button id="advBtn"></button><button id="disBtn"></button><div id="diceBtns"></div><div id="poolBox" hidden><button id="poolRoll"></button></div>';
  });
  afterEach(() => {
    ui.advantageMode = 0;
    vi.restoreAllMocks();
  });

  it('uses the advantage up on a d20, keeps the typed title and notes it', () => {
    ui.advantageMode = 1;
    queueDice(4, 17);
    const onDone = vi.fn();
    rollAndPost(' 1d20+5 ', { sp: null, onDone });
    expect(ui.advantageMode).toBe(0);
    expect(onDone).toHaveBeenCalledWith(22);
    const m = chat.at(-1)!;
    expect(m).toMatchObject({ type: 'roll', title: '1D20+5', note: 'avec avantage', sp: null, outcome: null });
    expect(m.parts![0]).toMatchObject({ label: 'Total', total: 22, nat: 17, detail: '2d20kh1 [(4), 17] + 5' });
  });

  it('leaves the advantage armed for a roll that does not begin with a single d20', () => {
    ui.advantageMode = -1;
    for (const formula of ['1d20kh1', '2d20', '1d8+2']) {
      queueDice(...(formula === '2d20' ? [3, 4] : formula === '1d8+2' ? [5] : [12]));
      rollAndPost(formula, { sp: null });
      expect(ui.advantageMode).toBe(-1);
      expect(chat.at(-1)!.note).toBe('');
    }
  });

  it('adds the tray to the roll and joins the notes', () => {
    changeDicePool(6, 1);
    changeDicePool(6, 1);
    ui.advantageMode = 1;
    queueDice(10, 11, 3, 4);
    rollAndPost('1d20+5', { sp: null });
    const m = chat.at(-1)!;
    expect(m.note).toBe('avec avantage · + 2d6');
    expect(m.parts![0].detail).toBe('2d20kh1 [(10), 11] + 5 + 2d6 [3, 4]');
    expect(document.querySelector('#poolBox')!.hasAttribute('hidden')).toBe(true);
  });

  it.each([
    ['one term', '1000d6', '100D6', '100 dés au plus par jet : 1000d6 devient 100d6', 100],
    ['a kept term and a modifier', '1000d6kh3-2', '100D6KH3-2', '100 dés au plus par jet : 1000d6kh3-2 devient 100d6kh3-2', 100],
    ['within the limit', '100d6', '100D6', '', 100],
  ])('says what was rolled beyond the dice limit: %s', (_case, formula, title, note, count) => {
    queueDice(...Array.from({ length: count }, () => 1));
    rollAndPost(formula, { sp: null });
    expect(chat.at(-1)).toMatchObject({ title, note });
    expect(chat.at(-1)!.parts![0].dice).toHaveLength(count);
  });

  it('judges a roll-under test into the label, outcome and note', () => {
    queueDice(97);
    rollAndPost('1d100', { sp: null, under: 50, title: 'Discrétion' });
    expect(chat.at(-1)).toMatchObject({ title: 'Discrétion', outcome: 'fumble', note: 'seuil 50' });
    expect(chat.at(-1)!.parts![0].label).toBe('Échec critique');
  });

  it('answers an unreadable formula with a system line and posts no card', () => {
    const onDone = vi.fn();
    queueDice();
    rollAndPost('2d6*<i>', { onDone });
    expect(onDone).not.toHaveBeenCalled();
    expect(chat).toHaveLength(1);
    expect(chat[0]).toMatchObject({ type: 'sys', html: 'Formule incomprise : <b>2d6*&lt;i&gt;</b>. Essaie 2d6+3 ou 1d20+5.' });
  });

  it('refuses a formula beyond the length limit without rolling or echoing it', () => {
    const longest = '1d6+'.repeat(24) + '1d6';
    expect(longest.length).toBeLessThanOrEqual(MAX_FORMULA_LENGTH);
    queueDice(...Array<number>(25).fill(1));
    rollAndPost(`  ${longest}  `, { sp: null });
    expect(chat.at(-1)!.parts![0].total).toBe(25);
    queueDice();
    rollAndPost(`${longest}+1`.padEnd(MAX_FORMULA_LENGTH + 1, '1'), { sp: null });
    expect(chat).toHaveLength(2);
    expect(chat[1]).toMatchObject({ type: 'sys', html: `Formule trop longue : ${MAX_FORMULA_LENGTH} caractères au plus.` });
  });

  const aldric = { id: 1, name: 'Aldric', color: '#2f5aa8', sheet } as Token;

  it('doubles the damage dice of a critical attack', () => {
    queueDice(20, 5, 6);
    rollAttack(aldric, attack({ desc: 'Tranche.' }));
    const m = chat.at(-1)!;
    expect(queuedDiceLeft()).toBe(0);
    expect(m).toMatchObject({ title: 'Épée', desc: 'Tranche.', note: 'dégâts doublés', dmg: 18 });
    expect(m.parts!.map((p) => [p.label, p.total, p.detail])).toEqual([
      ['Attaque', 25, '1d20 [20] + 5'],
      ['Dégâts tranchant', 18, '1d8 [5] + 2 + 1d8 [6] + 2 + 3'],
    ]);
  });

  it('rolls a save action without an attack part, its targets undecided', () => {
    vi.spyOn(routines, 'getTargets').mockReturnValue([{ id: 3, name: 'Gobelin' } as Token]);
    queueDice(3, 4);
    rollAttack(aldric, attack({ noatk: true, save: 'dex', dmg: '2d6', nomod: true }));
    const m = chat.at(-1)!;
    expect(m.parts).toHaveLength(1);
    expect(m).toMatchObject({ note: 'Sauvegarde de Dextérité · DD 13', tg: [{ id: 3, n: 'Gobelin', hit: null }] });
    expect(m.parts![0]).toMatchObject({ nat: null, label: 'Dégâts tranchant', total: 7 });
  });

  it('rolls an unreadable damage formula as 0', () => {
    queueDice(9);
    rollAttack(aldric, attack({ dmg: '1d6!', type: 'soins' }));
    expect(chat.at(-1)!.parts![1]).toMatchObject({ label: 'Soins', total: 0, detail: '+ 0', dice: [] });
  });
});

describe('a roll posted online once its dice land', () => {
  beforeEach(() => {
    session.role = 'gm';
    session.currentUser = { id: 'gm1', email: '', name: 'Mira' };
    document.body.innerHTML = '<div id="feed"></div>';
    vi.spyOn(routines, 'chatMembers').mockReturnValue([{ id: 'gm1', name: 'Mira', role: 'gm' }, { id: 'p2', name: 'Lou', role: 'player' }]);
  });
  afterEach(() => {
    chatChoices.whisperTarget = 'all';
    session.role = 'local';
    session.currentUser = null;
    vi.restoreAllMocks();
  });

  // The throw's sound starts before the card is posted: the target is switched while the dice fly.
  const cases: { rolled: string; switched: string; to: string[]; toNames?: string[] }[] = [
    { rolled: 'self', switched: 'all', to: ['gm1'], toNames: [] },
    { rolled: 'p2', switched: 'all', to: ['p2'], toNames: ['Lou'] },
    { rolled: 'all', switched: 'self', to: [] },
  ];
  it.each(cases)('goes to the target chosen when rolled ($rolled), not the one chosen during the throw', ({ rolled, switched, to, toNames }) => {
    const send = vi.spyOn(routines, 'sendChatRow').mockResolvedValue(null);
    vi.spyOn(routines, 'playDiceSound').mockImplementation(() => {
      chatChoices.whisperTarget = switched;
    });
    chatChoices.whisperTarget = rolled;
    queueDice(12);
    rollAndPost('1d20', { sp: null });
    chatChoices.whisperTarget = rolled;
    queueDice(12, 3);
    rollAttack({ id: 1, name: 'Aldric', color: '#2f5aa8', sheet } as Token, attack({ dmg: '1d4' }));
    expect(send.mock.calls.map(([m]) => [m.to, m.toNames])).toEqual([[to, toNames], [to, toNames]]);
  });
});
