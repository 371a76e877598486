import { beforeAll, beforeEach, expect, it, vi } from 'vitest';
import type { Token } from '../characters/types';
import { provideRoutine, routines } from '../core/routines';
import { initialTableState, mergeIntoState, state } from '../core/state';
import { STATE_KEY } from './save-entry';
import { install } from './install';

const calls: string[] = [];

beforeAll(install);

beforeEach(() => {
  calls.length = 0;
  localStorage.clear();
  for (const key of Object.keys(state)) delete (state as unknown as Record<string, unknown>)[key];
  mergeIntoState(initialTableState());
  document.body.className = '';
  document.body.innerHTML = '<div id="authScreen" class="screen"></div><div id="lobbyScreen" class="screen"></div><main id="app" hidden></main>';
  provideRoutine('normalizeSheet', (t: Token) => void calls.push(`sheet ${t.id}`));
  provideRoutine('fillDemoCrypt', () => void calls.push('crypt'));
  provideRoutine('startBoard', () => void calls.push('board'));
  provideRoutine('recordUndoStep', () => void calls.push('undo'));
});

it('opens the demonstration table without a stored one', () => {
  routines.startLocalMode();
  expect(document.getElementById('app')!.hidden).toBe(false);
  expect([...document.querySelectorAll<HTMLElement>('.screen')].every((s) => s.hidden)).toBe(true);
  expect(document.body.classList.contains('role-local')).toBe(true);
  expect(state.tokens.map((t) => t.name)).toEqual(['Aldric', 'Sélène', 'Gobelin', 'Gobelin', 'Ogre']);
  expect(state.scenes).toMatchObject([{ id: 'sc1', name: 'La Crypte des Gobelins', pjPos: {}, view: null }]);
  expect(state.scenes?.[0].tokens).toBe(state.tokens);
  expect([state.scene, state.partyScene]).toEqual(['sc1', 'sc1']);
  expect(calls).toEqual(['sheet 1', 'sheet 2', 'sheet 3', 'sheet 4', 'sheet 5', 'crypt', 'board']);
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
  expect(state.beastRand).toBe(false);
  // The next token made must not take a stored token's id.
  expect(state.nextId).toBe(10);
  expect(calls.slice(0, 2)).toEqual(['sheet 8', 'sheet 9']);
});

it('marks the player characters of a table saved before scenes existed', () => {
  localStorage.setItem(STATE_KEY, JSON.stringify({ tokens: [{ id: 1, name: 'Aldric' }, { id: 3, name: 'Gobelin' }, { id: 9, name: 'Sélène', pj: false }] }));
  routines.startLocalMode();
  expect(state.tokens.map((t) => t.pj)).toEqual([true, false, false]);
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

it('saves after recording the undo step, and survives a full storage', () => {
  routines.startLocalMode();
  state.fog = true;
  routines.doSave();
  expect(calls.at(-1)).toBe('undo');
  expect(JSON.parse(localStorage.getItem(STATE_KEY)!).fog).toBe(true);
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new DOMException('quota', 'QuotaExceededError');
  });
  expect(() => routines.doSave()).not.toThrow();
  vi.restoreAllMocks();
});
