import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state } from '../core/state';
import { distanceMoved, getActiveCombatant, getSpeed, markTurnStart, meterReading } from './movementMeter';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.system = null;
});

describe('movement meter', () => {
  it.each([
    ['3 cells diagonally on the grid', { x: 3, y: 3 }, true, 9, '4,5 / 9 m', false],
    ['7 cells against a speed of 9 m', { x: 7, y: 0 }, true, 9, '10,5 / 9 m', true],
    ['exactly the speed is not over', { x: 6, y: 2 }, true, 9, '9 / 9 m', false],
    ['hundredths of cells never show binary noise', { x: 2.3, y: 0 }, true, 0, '3,45 m', false],
    ['off the grid, straight and to one decimal', { x: 3, y: 4 }, false, 9, '7,5 / 9 m', false],
    ['off the grid, a diagonal', { x: 1, y: 1 }, false, 0, '2,1 m', false],
  ])('%s', (_case, to, grid, speed, text, over) => {
    expect(meterReading(distanceMoved({ x: 0, y: 0 }, to, grid), speed)).toEqual({ text, over });
  });

  it('shows nothing for a token that has not moved', () => {
    expect(meterReading(distanceMoved({ x: 2, y: 2 }, { x: 2, y: 2 }, true), 9)).toBeNull();
  });

  it('counts from where the active combatant stood when its turn started', () => {
    state.tokens = [tok(1, { x: 4, y: 5 }), tok(2, { x: 1, y: 1 })];
    state.order = [{ id: 1, v: 12 }, { id: 2, v: 8 }];
    state.turn = 1;
    state.round = 3;
    markTurnStart();
    expect(getActiveCombatant()?.id).toBe(2);
    expect(state.turnPos).toEqual({ id: 2, x: 1, y: 1, r: 3 });
    state.turn = -1;
    markTurnStart();
    expect(state.turnPos).toBeNull();
  });
});

describe('speed', () => {
  const custom = (vals: { key: string; label?: string; abbr?: string }[]) => ({ id: 'custom', vals });
  it.each([
    ['the D&D sheet', null, { speed: 9 }, 9],
    ['a D&D sheet without speed', null, {}, 0],
    ['a custom value labelled Vitesse', custom([{ key: 'a', label: 'Force' }, { key: 'v', label: 'Vitesse' }]), { kind: 'custom', vals: { a: 3, v: 12 } }, 12],
    ['a custom value abbreviated DÉPL', custom([{ key: 'd', label: 'Pas', abbr: 'DÉPL' }]), { kind: 'custom', vals: { d: '6' } }, 6],
    ['a custom value named Mouvement', custom([{ key: 'm', label: 'Mouvement' }]), { kind: 'custom', vals: { m: 8 } }, 8],
    ['a custom system without a speed', custom([{ key: 'a', label: 'Force' }]), { kind: 'custom', vals: { a: 3 } }, 0],
    ['a custom speed that is not a number', custom([{ key: 's', label: 'Speed' }]), { kind: 'custom', vals: { s: 'vite' } }, 0],
  ])('%s', (_case, system, sheet, speed) => {
    state.system = system;
    expect(getSpeed(tok(1, { sheet: sheet as Token['sheet'] }))).toBe(speed);
  });
});
