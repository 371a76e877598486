import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../characters/types';
import { provideRoutine, routines } from '../core/routines';
import { session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { chat } from '../dice/feedState';
import { STATE_KEY, STATE_STORAGE_FAILURE_LINE } from './save-entry';
import { loadTableState, resetToEmptyBoard } from './table-load';
import { install } from './install';

const calls: string[] = [];
const lines: string[] = [];
const NOW = 1_700_000_000_000;

beforeAll(install);

beforeEach(() => {
  calls.length = 0;
  lines.length = 0;
  chat.length = 0;
  localStorage.clear();
  replaceTable(state, initialTableState());
  Object.assign(session, { role: 'local', spectator: false, currentCampaign: null });
  document.body.className = '';
  document.body.innerHTML = '<h1 id="campTitle"></h1><div id="feed"></div>';
  provideRoutine('normalizeSheet', (t: Token) => void calls.push(`sheet ${t.id}`));
  provideRoutine('fillDemoCrypt', () => void calls.push('crypt'));
  provideRoutine('enterTable', () => void calls.push('enter'));
  provideRoutine('recordUndoStep', () => void calls.push('undo'));
  provideRoutine('persistOnline', () => void calls.push('online'));
  provideRoutine('showSystemLine', (html: string) => void lines.push(html));
});

afterEach(() => vi.restoreAllMocks());

describe('local start-up', () => {
  it('opens the demonstration crypt with its opening chat on a first visit', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(NOW);
    routines.startLocalMode();
    await vi.waitFor(() => expect(chat).toHaveLength(3));
    expect(document.body.classList.contains('role-local')).toBe(true);
    expect(document.getElementById('campTitle')!.textContent).toBe('Mirecrest');
    expect(state.scenes).toMatchObject([{ id: 'sc1', name: 'La Crypte des Gobelins', pjPos: {}, view: null }]);
    expect(state.scenes?.[0].tokens).toBe(state.tokens);
    expect([state.scene, state.partyScene]).toEqual(['sc1', 'sc1']);
    expect(calls).toEqual(['sheet 1', 'sheet 2', 'sheet 3', 'sheet 4', 'sheet 5', 'crypt', 'enter']);
    expect(chat.map((m) => [m.type, (NOW - m.t!) / 60_000])).toEqual([['sys', 6], ['msg', 5], ['roll', 4]]);
    expect(chat[2]).toMatchObject({ title: 'Perception', sp: { name: 'Sélène' }, parts: [{ label: 'Compétence' }] });
  });

  it('keeps a stored chat and posts no opening', async () => {
    localStorage.setItem('tb-chat-v1', JSON.stringify([{ type: 'msg', text: 'déjà là', t: NOW }]));
    routines.startLocalMode();
    await Promise.resolve();
    expect(chat.map((m) => m.text)).toEqual(['déjà là']);
  });

  it('loads the stored table, repairs missing lists and normalises board and reserve', () => {
    localStorage.setItem(
      STATE_KEY,
      JSON.stringify({ tokens: [{ id: 8, name: 'Kael' }], roster: [{ id: 9, name: 'Réserve' }], marks: null, scenes: [{ id: 's2', name: 'Port' }], scene: 's2', volume: 0.2 }),
    );
    routines.startLocalMode();
    expect(state.tokens.map((t) => t.id)).toEqual([8]);
    expect(state.marks).toEqual([]);
    expect(state.scene).toBe('s2');
    expect(state.volume).toBe(0.2);
    // The next token made must not take a stored token's id.
    expect(state.nextId).toBe(10);
    expect(calls.slice(0, 2)).toEqual(['sheet 8', 'sheet 9']);
  });

  it.each([
    ['unreadable text', '{nope'],
    ['a state without tokens', '{"fog":true}'],
  ])('treats %s as absent', (_case, text) => {
    localStorage.setItem(STATE_KEY, text);
    routines.startLocalMode();
    expect(state.tokens).toHaveLength(5);
    expect(state.fog).toBe(false);
  });

  it('reads the legacy table only while the current one is missing', () => {
    localStorage.setItem('tb-state-v3', JSON.stringify({ tokens: [{ id: 4, name: 'Ancien' }] }));
    routines.startLocalMode();
    expect(state.tokens.map((t) => t.name)).toEqual(['Ancien']);
    localStorage.setItem(STATE_KEY, JSON.stringify({ tokens: [{ id: 5, name: 'Nouveau' }] }));
    replaceTable(state, initialTableState());
    routines.startLocalMode();
    expect(state.tokens.map((t) => t.name)).toEqual(['Nouveau']);
  });
});

describe('loading a table', () => {
  it('links the filled lists to the displayed scene and takes its view', () => {
    provideRoutine('fillDemoCrypt', () => {
      state.walls ??= [];
    });
    const shown = vi.fn(() => true);
    provideRoutine('showStoredView', shown);
    loadTableState({ tokens: [], scenes: [{ id: 'a', name: 'A', pjPos: {}, view: { x: 3, y: 4, s: 2 } }], scene: 'a' });
    expect(state.scenes![0].walls).toBe(state.walls);
    expect(shown).toHaveBeenCalledWith({ x: 3, y: 4, s: 2 });
  });

  it('gives a new campaign one empty scene and keeps its options', () => {
    state.theme = 'horreur';
    resetToEmptyBoard();
    loadTableState(null);
    expect(state.tokens).toEqual([]);
    expect(state.maps).toEqual([]);
    expect(state.theme).toBe('horreur');
    expect(state.scenes).toMatchObject([{ id: 'sc1', name: 'Scène 1' }]);
    expect(state.scenes![0].tokens).toBe(state.tokens);
  });
});

describe('the save entry', () => {
  const quota = () => new DOMException('quota', 'QuotaExceededError');

  it.each([
    ['local', false, ['undo'], true],
    ['gm', false, ['undo', 'online'], false],
    ['player', false, ['online'], false],
    ['player', true, [], false],
  ] as const)('as %s (spectator %s) records %j, stores locally: %s', (role, spectator, expected, stored) => {
    Object.assign(session, { role, spectator });
    routines.doSave();
    expect(calls).toEqual(expected);
    expect(localStorage.getItem(STATE_KEY) !== null).toBe(stored);
  });

  it('gives up the exploration snapshots when the storage is full', () => {
    localStorage.setItem('tb-exp:sc1', 'x'.repeat(100));
    localStorage.setItem('tb-view-local-sc1', '{}');
    const setItem = localStorage.setItem.bind(localStorage);
    vi.spyOn(localStorage, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (this.getItem('tb-exp:sc1') !== null) throw quota();
      setItem(key, value);
    });
    routines.doSave();
    expect(localStorage.getItem('tb-exp:sc1')).toBeNull();
    expect(localStorage.getItem('tb-view-local-sc1')).toBe('{}');
    expect(JSON.parse(localStorage.getItem(STATE_KEY)!).tokens).toHaveLength(5);
    expect(lines).toEqual([]);
  });

  it('says once that the table is no longer saved, and again after a save went through', () => {
    const spy = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw quota();
    });
    routines.doSave();
    routines.doSave();
    expect(lines).toEqual([STATE_STORAGE_FAILURE_LINE]);
    spy.mockRestore();
    routines.doSave();
    vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw quota();
    });
    routines.doSave();
    expect(lines).toHaveLength(2);
  });
});
