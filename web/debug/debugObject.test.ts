import { describe, expect, it, vi } from 'vitest';
import type { Token } from '../model/token';
import { writableTable as state, ui } from '../core/state';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { makeDebugObject } from './debugObject';

describe('the debug object', () => {
  it('has its 31 keys', () => {
    expect(Object.keys(makeDebugObject())).toHaveLength(31);
  });

  it('gives the screen position of a token centre', () => {
    document.body.innerHTML = '<canvas id="cv"></canvas>';
    const canvas = document.querySelector('#cv')!;
    canvas.getBoundingClientRect = () => ({ left: 100, top: 50 }) as DOMRect;
    state.tokens = [{ id: 4, x: 2, y: 3, size: 1 } as Token];
    Object.assign(ui.view, { x: 10, y: 20, s: 2 });
    const TB = makeDebugObject() as { screenOf(id: number): [number, number] | null };
    expect(TB.screenOf(4)).toEqual([100 + 10 + (128 + 32) * 2, 50 + 20 + (192 + 32) * 2]);
    expect(TB.screenOf(5)).toBeNull();
  });

  it('arms an aim for a token on the board or in the reserve', () => {
    declareAllFallbacks();
    const aim = vi.fn();
    provideRoutine('aim', aim);
    const placed = { id: 4, x: 2, y: 3, size: 1 } as Token;
    const kept = { id: 9, x: 0, y: 0, size: 1 } as Token;
    state.tokens = [placed];
    state.roster = [kept];
    const TB = makeDebugObject() as { aim(id: number, action: unknown): void };
    const action = { name: 'Souffle', vfx: 'feu' };
    TB.aim(4, action);
    TB.aim(9, action);
    TB.aim(5, action);
    expect(aim.mock.calls).toEqual([[placed, action], [kept, action]]);
  });
});
