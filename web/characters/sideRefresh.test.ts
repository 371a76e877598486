import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Token } from './types';
import { provideRoutine, routines } from '../core/routines';
import { tokenToChange } from '../core/helpers';
import { writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { changeTable, type ChangeOrigin, type TableChange } from '../core/table-changes';
import { install } from './install';
import { renderSide } from './sideColumn';
import { changeShownInPlace, SIDE_REFRESH_DELAY_MS } from './sideRefresh';

const PAGE =
  '<input id="chat"><section id="side"></section><div id="sheetWin"><textarea id="notes"></textarea><button id="roll">Jet</button><div id="sheetBody"></div></div>' +
  '<div id="sheetDock"></div>';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

const rename = (id: number, name: string) => (table: typeof state) => {
  tokenToChange(table, id)!.name = name;
};

beforeAll(() => {
  document.body.innerHTML = PAGE;
  install();
});

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = PAGE;
  session.role = 'gm';
  ui.sideTab = 'group';
  ui.sheetTokenId = null;
  state.tokens = [tok(1, { name: 'Aldric' }), tok(2)];
  state.roster = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the side column after a received change', () => {
  const cardNames = () => [...document.querySelectorAll('#side .tcard .tname')].map((n) => n.textContent);

  it('a change of a token it shows is drawn shortly after, once for a burst', () => {
    provideRoutine('renderSide', renderSide);
    routines.renderSide();
    expect(cardNames()).toEqual(['Aldric', 'T2']);
    changeTable({ tokens: [1] }, rename(1, 'Brune'), { origin: 'remote' });
    changeTable({ tokens: [2] }, rename(2, 'Cade'), { origin: 'remote' });
    expect(cardNames()).toEqual(['Aldric', 'T2']);
    vi.advanceTimersByTime(SIDE_REFRESH_DELAY_MS);
    expect(cardNames()).toEqual(['Brune', 'Cade']);
  });
});

describe('what the side column does with a change', () => {
  let calls: string[];

  beforeEach(() => {
    calls = [];
    for (const name of ['renderSide', 'renderSideTab', 'refreshSheetValues', 'scheduleQuickViewRefresh'] as const) {
      provideRoutine(name, () => void calls.push(name));
    }
  });

  const apply = (change: TableChange, origin: ChangeOrigin, focus?: string) => {
    if (focus) document.querySelector<HTMLElement>(focus)!.focus();
    changeTable(change, () => {}, { origin });
  };

  it.each<[string, TableChange, ChangeOrigin, string | undefined, string[], string[]]>([
    ['a token changed here', { tokens: [1] }, 'local', undefined, ['renderSide'], []],
    ['a setting changed here', { settings: true }, 'local', undefined, ['renderSide'], []],
    ['a note of the notebook changed here', { notebook: true }, 'local', undefined, ['renderSide'], []],
    ['a whole table', { whole: true }, 'local', undefined, ['renderSide'], []],
    ['a change of what the column does not show', { marks: true, geometry: true, order: true }, 'local', undefined, [], []],
    ['a token changed here, the sheet being typed in', { tokens: [1] }, 'local', '#notes', ['refreshSheetValues', 'renderSideTab'], []],
    ['a token changed here, a field elsewhere being typed in', { tokens: [1] }, 'local', '#chat', ['renderSide'], []],
    ['a token changed here, a button of the sheet focused', { tokens: [1] }, 'local', '#roll', ['renderSide'], []],
    ['a received token', { tokens: [1] }, 'remote', '#chat', [], ['renderSide']],
    ['a received token, a button of the sheet focused', { tokens: [1] }, 'remote', '#roll', [], ['renderSide']],
    ['a received token, the sheet being typed in', { tokens: [1] }, 'remote', '#notes', [], ['refreshSheetValues', 'scheduleQuickViewRefresh']],
    ['a received change of what the column does not show', { fog: true }, 'remote', undefined, [], []],
  ])('%s', (_case, change, origin, focus, atOnce, later) => {
    apply(change, origin, focus);
    expect(calls).toEqual(atOnce);
    vi.advanceTimersByTime(SIDE_REFRESH_DELAY_MS);
    expect(calls).toEqual([...atOnce, ...later]);
  });

  it('leaves a change shown in place by the control that made it to that control', () => {
    changeShownInPlace(() => apply({ tokens: [1] }, 'local'));
    expect(calls).toEqual([]);
    apply({ tokens: [1] }, 'local');
    expect(calls).toEqual(['renderSide']);
  });
});
