import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { scheduleSideRefresh, SIDE_REFRESH_DELAY_MS } from './sideRefresh';

let calls: string[];

beforeEach(() => {
  vi.useFakeTimers();
  calls = [];
  for (const name of ['renderSide', 'refreshSheetValues', 'scheduleQuickViewRefresh', 'renderCombatBar'] as const) {
    provideRoutine(name, () => void calls.push(name));
  }
  document.body.innerHTML = '<input id="board"><div id="side"><input id="hp"><button id="place">Poser</button><div id="card" tabindex="0"></div></div><div id="sheetWin"><textarea id="notes"></textarea></div>';
});

afterEach(() => {
  vi.useRealTimers();
});

describe('scheduleSideRefresh', () => {
  it.each([
    ['outside the side column', '#board', ['renderSide', 'renderCombatBar']],
    ['in the side column', '#hp', ['refreshSheetValues', 'scheduleQuickViewRefresh', 'renderCombatBar']],
    ['in the sheet window', '#notes', ['refreshSheetValues', 'scheduleQuickViewRefresh', 'renderCombatBar']],
    ['on a button of the side column', '#place', ['renderSide', 'renderCombatBar']],
    ['on a card of the side column', '#card', ['renderSide', 'renderCombatBar']],
  ])('with the focus %s, a burst of calls refreshes once, keeping typed fields', (_where, focused, expected) => {
    document.querySelector<HTMLElement>(focused)!.focus();
    scheduleSideRefresh();
    vi.advanceTimersByTime(SIDE_REFRESH_DELAY_MS - 1);
    scheduleSideRefresh();
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual(expected);
  });
});
