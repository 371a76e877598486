import { describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { state, ui } from '../core/state';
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
});
