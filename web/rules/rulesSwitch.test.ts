import { beforeEach, describe, expect, it } from 'vitest';
import type { CustomSheet, Token } from '../characters/types';
import type { Scene } from '../model/scene';
import { provideRoutine } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { writableTable as state } from '../core/state';
import { declareAllFallbacks } from '../fallbacks';
import { normalizeSheet } from '../characters/sheets';
import { newDndSheet } from '../characters/samples';
import { changeRules, switchRulesSystem } from './rulesSwitch';
import { followTableChange } from '../characters/sideRefresh';
import { handleSystemEditorClick } from './systemEditor';

const tok = (id: number, extra: Partial<Token> = {}): Token => ({
  id, name: `T${id}`, color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 7, max: 12, init: 0, vision: 0, hidden: false, sheet: newDndSheet(), ...extra,
});

let saves: number;
let sideRenders: number;
let board: Token;
let reserve: Token;
let elsewhere: Token;

function table(): { sheets: unknown[]; system: unknown; systemCustom: unknown } {
  return structuredClone({
    sheets: [board, reserve, elsewhere].map((t) => ({ sheet: t.sheet, sheetDnd: t.sheetDnd, sheetCustom: t.sheetCustom, hp: t.hp, max: t.max })),
    system: state.system ?? null,
    systemCustom: state.systemCustom,
  });
}

const custom = (t: Token) => t.sheet as CustomSheet & { res: Record<string, { v: number; max: number }>; stats: Record<string, number> };

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = '<div id="toast" hidden></div><div id="sheetWin"><input id="inSheet"></div><input id="outside">';
  saves = 0;
  sideRenders = 0;
  provideRoutine('normalizeSheet', normalizeSheet);
  provideRoutine('doSave', () => void saves++);
  provideRoutine('renderSide', () => void sideRenders++);
  board = tok(1);
  (board.sheet as { stats: Record<string, number> }).stats.for = 17;
  reserve = tok(2);
  elsewhere = tok(3);
  state.system = null;
  delete state.systemCustom;
  state.tokens = [board];
  state.roster = [reserve];
  state.scene = 'a';
  state.scenes = [{ id: 'a', tokens: [] } as unknown as Scene, { id: 'b', tokens: [elsewhere] } as unknown as Scene];
});

describe('switching rules', () => {
  it('a fresh table gets "Mon système", every token a custom sheet, and the D&D sheets parked', () => {
    switchRulesSystem('custom');
    expect(state.system?.name).toBe('Mon système');
    for (const t of [board, reserve, elsewhere]) {
      expect(t.sheet?.kind).toBe('custom');
      expect(t.sheetDnd).toBeDefined();
    }
    expect(saves).toBe(1);
    expect(document.querySelector('#toast')!.textContent).toBe('Système personnalisé');
  });

  it('D&D → custom → D&D gives back every sheet as it was', () => {
    const before = table();
    switchRulesSystem('custom');
    switchRulesSystem('dnd');
    const after = table();
    expect(after.sheets.map((s) => (s as { sheet: unknown }).sheet)).toEqual(before.sheets.map((s) => (s as { sheet: unknown }).sheet));
    expect(after.system).toBeNull();
    expect(document.querySelector('#toast')!.textContent).toBe('Système D&D 5e');
  });

  it('custom → D&D → custom gives back the same edited template and every custom sheet', () => {
    switchRulesSystem('custom');
    state.system!.name = 'Ma campagne';
    custom(board).stats.phy = 4;
    const before = table();
    switchRulesSystem('dnd');
    expect(state.systemCustom?.name).toBe('Ma campagne');
    switchRulesSystem('custom');
    const after = table();
    expect([after.sheets, after.system]).toEqual([before.sheets, before.system]);
    // The parked template is a copy: an edit of the active one does not reach it.
    state.system!.name = 'Autre';
    expect(state.systemCustom?.name).toBe('Ma campagne');
  });

  it('a click on the mode already active does nothing', () => {
    switchRulesSystem('dnd');
    expect(saves).toBe(0);
    switchRulesSystem('custom');
    switchRulesSystem('custom');
    expect(saves).toBe(1);
  });
});

describe('a template edit reaches every sheet at once', () => {
  beforeEach(() => switchRulesSystem('custom'));

  it('"+ Jauge" gives every sheet the new gauge at 5/5; the main gauge’s hp and max stay', () => {
    board.hp = 3;
    const button = document.createElement('button');
    button.dataset.sadd = 'res';
    changeRules((table) => expect(handleSystemEditorClick(table.system!, button)).toEqual({ act: 'rerender', focus: 'res' }));
    const key = state.system!.res!.at(-1)!.key;
    for (const t of [board, reserve, elsewhere]) expect(custom(t).res[key]).toEqual({ v: 5, max: 5 });
    expect([board.hp, board.max]).toEqual([3, 12]);
  });

  it('a new characteristic starts at its starting value; existing values stay', () => {
    custom(board).stats.phy = 6;
    changeRules((table) => table.system!.stats!.push({ key: 'vol', label: 'Volonté', abbr: 'VOL', def: 3 }));
    expect(custom(board).stats).toMatchObject({ phy: 6, vol: 3 });
    expect(custom(elsewhere).stats.vol).toBe(3);
  });

  it('saves each time but leaves the sheet window alone while its field has the focus', () => {
    onTableChange(followTableChange);
    const renders = sideRenders;
    document.querySelector<HTMLInputElement>('#inSheet')!.focus();
    changeRules(() => {});
    expect(sideRenders).toBe(renders);
    document.querySelector<HTMLInputElement>('#outside')!.focus();
    changeRules(() => {});
    expect(sideRenders).toBe(renders + 1);
    expect(saves).toBe(3);
  });
});
