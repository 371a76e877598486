import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { clearTargets, evaluateTargets, getTargets, renderTargetChip, targetVerdict, toggleTarget } from './targets';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

const sheet = (ac: unknown) => ({ ac }) as unknown as Token['sheet'];

beforeEach(() => {
  document.body.innerHTML = '<div id="targetChip" hidden></div>';
  mergeIntoTable(state, initialTableState());
  state.system = null;
  state.tokens = [tok(1, { sheet: sheet(15) }), tok(2, { name: 'Gob<lin>', hidden: true, sheet: sheet(12) }), tok(3)];
  session.role = 'local';
  ui.playerView = false;
  clearTargets();
});

describe('hit rule', () => {
  it.each([
    ['a natural 1 misses even above the armour class', 15, 25, 1, { hit: false }],
    ['a natural 20 hits and is critical even below it', 15, 5, 20, { hit: true, crit: true }],
    ['a total equal to the armour class hits', 15, 15, 12, { hit: true }],
    ['a total below misses', 15, 14, 12, { hit: false }],
    ['no armour class gives no verdict', 0, 30, 20, { hit: null }],
    ['a roll without a d20 against an armour class', 15, 16, null, { hit: true }],
  ])('%s', (_case, ac, total, natural, verdict) => {
    expect(targetVerdict(ac, total, natural)).toEqual(verdict);
  });

  it('keeps each target id and name; under a custom system every verdict is empty', () => {
    toggleTarget(state.tokens[0]);
    toggleTarget(state.tokens[2]);
    expect(evaluateTargets(16, 10)).toEqual([
      { id: 1, n: 'T1', hit: true },
      { id: 3, n: 'T3', hit: null },
    ]);
    state.system = { id: 'custom' };
    expect(evaluateTargets(16, 20)).toEqual([
      { id: 1, n: 'T1', hit: null },
      { id: 3, n: 'T3', hit: null },
    ]);
  });
});

describe('targets', () => {
  it('a hidden target drops out of a player’s list and chip but stays for the game master', () => {
    state.tokens.forEach(toggleTarget);
    expect(getTargets().map((t) => t.id)).toEqual([1, 2, 3]);
    expect(document.querySelector('#targetChip')!.innerHTML).toContain('<b>Gob&lt;lin&gt;</b>');
    session.role = 'player';
    renderTargetChip();
    expect(getTargets().map((t) => t.id)).toEqual([1, 3]);
    expect(document.querySelector('#targetChip')!.textContent).toContain('Cibles : T1, T3');
    session.role = 'gm';
    ui.playerView = true;
    expect(getTargets().map((t) => t.id)).toEqual([1, 3]);
  });

  it('the chip names one target in the singular, hides when empty, and forgets tokens gone from the table', () => {
    toggleTarget(state.tokens[0]);
    const chip = document.querySelector<HTMLElement>('#targetChip')!;
    expect(chip.hidden).toBe(false);
    expect(chip.textContent).toContain('Cible : T1');
    expect(chip.querySelector('#targetClear')!.getAttribute('title')).toBe('Ne plus cibler (Échap)');
    state.tokens.shift();
    renderTargetChip();
    expect(chip.hidden).toBe(true);
    state.tokens.unshift(tok(1));
    expect(getTargets()).toEqual([]);
  });
});
