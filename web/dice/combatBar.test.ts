import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { changeTable, type TableChange } from '../core/table-changes';
import { recordUndoStep, resetUndoHistory, undoStep } from '../core/undo';
import { declareAllFallbacks } from '../fallbacks';
import { renderCombatBar, UNSEEN_TURN_TEXT } from './combatBar';
import { install } from './install';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

const BAR =
  '<button id="modeExplore"></button><button id="modeCombat"></button><div id="combat" hidden><span id="roundLbl"></span><span id="turnLbl"></span>' +
  '<button id="nextTurn"></button><div id="initList"></div></div><div id="turnNote" hidden></div>';

const text = (sel: string) => document.querySelector(sel)!.textContent;
const buttons = () => Array.from(document.querySelectorAll<HTMLElement>('#initList > *'));

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = BAR;
  mergeIntoTable(state, initialTableState());
  session.role = 'gm';
  session.currentUser = { id: 'u1', email: '', name: 'Lou' };
  ui.playerView = false;
});

describe('the combat bar', () => {
  it('is hidden outside combat with Exploration pressed', () => {
    renderCombatBar();
    expect(document.querySelector<HTMLElement>('#combat')!.hidden).toBe(true);
    expect(document.querySelector('#modeExplore')!.getAttribute('aria-pressed')).toBe('true');
  });

  it('while waiting counts who must roll and lists the order unrotated', () => {
    state.tokens = [tok(1), tok(2), tok(3)];
    state.order = [{ id: 1, v: 12 }, { id: 2, v: null }, { id: 3, v: null }];
    renderCombatBar();
    expect([text('#roundLbl'), text('#turnLbl'), text('#nextTurn')]).toEqual(['Initiative', '2 combattants doivent lancer', 'Commencer']);
    expect(document.querySelector('#combat')!.classList.contains('waiting')).toBe(true);
    expect(buttons().map((b) => b.dataset.id)).toEqual(['1', '2', '3']);
    expect(buttons()[1].className).toBe('ord wait canroll npc');
    expect(buttons()[1].title).toBe('T2 · clique pour lancer son initiative');
    // The die to click is the page's own drawing, which needs no emoji font; the others read their number.
    const marks = buttons().map((b) => b.querySelector('.oin')!);
    expect(marks.map((m) => [m.textContent, m.querySelector('svg.i') !== null])).toEqual([
      ['12', false],
      ['', true],
      ['', true],
    ]);
    expect(buttons()[0].title).toBe('T1 · initiative 12');
  });

  it('rotates to the current combatant, marks the next round before the first entry, and fades by position', () => {
    state.tokens = [tok(1), tok(2, { pj: true }), tok(3, { hp: 0 })];
    state.order = [{ id: 1, v: 20 }, { id: 2, v: 15 }, { id: 3, v: 9 }];
    state.turn = 1;
    state.round = 2;
    renderCombatBar();
    expect([text('#roundLbl'), text('#turnLbl'), text('#nextTurn')]).toEqual(['Round 2', 'Au tour de T2', 'Tour suivant ›']);
    expect(buttons().map((b) => b.dataset.id ?? b.textContent)).toEqual(['2', '3', 'R3', '1']);
    expect(buttons()[0].className).toBe('ord cur pj');
    expect(buttons()[1].classList.contains('dead')).toBe(true);
    expect(buttons().filter((b) => b.dataset.id).map((b) => b.style.getPropertyValue('--k'))).toEqual(['0', '1', '2']);
  });

  it('hides a hidden combatant from players and does not name who plays during its turn', () => {
    state.tokens = [tok(1, { hidden: true, name: 'Gobelin' }), tok(2, { owner: 'u2' })];
    state.order = [{ id: 1, v: 20 }, { id: 2, v: null }];
    state.turn = 0;
    state.round = 1;
    session.role = 'player';
    renderCombatBar();
    expect(text('#turnLbl')).toBe(UNSEEN_TURN_TEXT);
    expect(buttons().map((b) => b.dataset.id)).toEqual(['2']);
    // Not his token: he cannot roll for it.
    expect(buttons()[0].classList.contains('canroll')).toBe(false);
  });

  // A player's table as the game master's projection makes it: a creature he keeps hidden is
  // left out of the order, and while it plays the turn points at nobody.
  it.each([
    ['before the first round', -1, 0, ['Initiative', '1 combattant doit lancer'], true, ['1', '2']],
    ['during a hidden creature’s turn', -1, 2, ['Round 2', UNSEEN_TURN_TEXT], false, ['?', '1', '2']],
    ['during a seen combatant’s turn', 1, 2, ['Round 2', 'Au tour de Mira'], false, ['2', 'R3', '1']],
  ] as const)('on a player’s page %s', (_case, turn, round, labels, waiting, shown) => {
    session.role = 'player';
    state.tokens = [tok(1, { name: 'Garde' }), tok(2, { name: 'Mira', owner: 'u1' })];
    state.order = [{ id: 1, v: 14 }, { id: 2, v: round ? 9 : null }];
    state.turn = turn;
    state.round = round;
    renderCombatBar();
    expect([text('#roundLbl'), text('#turnLbl')]).toEqual(labels);
    expect(document.querySelector('#combat')!.classList.contains('waiting')).toBe(waiting);
    expect(buttons().map((b) => b.dataset.id ?? b.textContent)).toEqual(shown);
  });

  it('shows the turn note to the player whose token plays, once per turn', () => {
    // Exploration first: a new combat announces again whoever ended the last one.
    renderCombatBar();
    state.tokens = [tok(1, { owner: 'u1', name: 'Mira' })];
    state.order = [{ id: 1, v: 20 }];
    state.turn = 0;
    state.round = 1;
    session.role = 'player';
    renderCombatBar();
    const note = document.querySelector<HTMLElement>('#turnNote')!;
    expect(note.hidden).toBe(false);
    expect(note.textContent).toBe('À toi de jouer, Mira');
    note.hidden = true;
    renderCombatBar();
    expect(note.hidden).toBe(true);
  });

  it('fades the turn note after 4.2 s and hides it 0.5 s later; a new note restarts the count', () => {
    vi.useFakeTimers();
    try {
      renderCombatBar();
      state.tokens = [tok(1, { owner: 'u1' }), tok(2, { owner: 'u1' })];
      state.order = [{ id: 1, v: 20 }, { id: 2, v: 10 }];
      state.turn = 0;
      state.round = 1;
      session.role = 'player';
      renderCombatBar();
      const note = document.querySelector<HTMLElement>('#turnNote')!;
      vi.advanceTimersByTime(4000);
      state.turn = 1;
      renderCombatBar();
      vi.advanceTimersByTime(4199);
      expect([note.hidden, note.classList.contains('out')]).toEqual([false, false]);
      vi.advanceTimersByTime(1);
      expect(note.classList.contains('out')).toBe(true);
      vi.advanceTimersByTime(500);
      expect(note.hidden).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the bar follows the table', () => {
  beforeAll(install);

  beforeEach(() => {
    provideRoutine('renderCombatBar', renderCombatBar);
    state.tokens = [tok(1), tok(2), tok(3)];
    state.order = [{ id: 1, v: 12 }, { id: 2, v: 8 }];
    state.turn = 0;
    state.round = 1;
    renderCombatBar();
  });

  it('an undo that brings the order back shows the bar again', () => {
    provideRoutine('doSave', () => recordUndoStep());
    resetUndoHistory();
    changeTable({ order: true }, (table) => {
      table.order = [];
      table.turn = -1;
      table.round = 0;
    });
    expect(document.querySelector<HTMLElement>('#combat')!.hidden).toBe(true);
    undoStep();
    expect(document.querySelector<HTMLElement>('#combat')!.hidden).toBe(false);
    expect(buttons().map((b) => b.dataset.id)).toEqual(['1', '2']);
  });

  it.each<[string, TableChange, boolean]>([
    ['a combatant', { tokens: [2] }, true],
    ['every token', { tokens: 'all' }, true],
    ['a token out of the order', { tokens: [3] }, false],
    ['the marks only', { marks: true }, false],
  ])('a change naming %s, %j, redraws it: %s', (_case, change, redrawn) => {
    changeTable(change, (table) => {
      table.tokens[1].name = 'Brune';
    });
    expect(buttons()[1].title.startsWith('Brune')).toBe(redrawn);
  });
});
