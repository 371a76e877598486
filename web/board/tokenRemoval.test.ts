import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { deleteToken, onDeleteKey, requestStow, stowForPlayer } from './tokenRemoval';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

let sent: [string, unknown][];
let stowed: number[];
let lines: string[];

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = '<div id="toast" hidden></div><div id="tokMenu" hidden></div>';
  mergeIntoTable(state, initialTableState());
  session.role = 'gm';
  session.spectator = false;
  session.currentUser = { id: 'u1', email: '', name: 'Lou' };
  ui.selectedTokenId = null;
  sent = [];
  stowed = [];
  lines = [];
  provideRoutine('broadcast', (event, payload) => void sent.push([event, payload]));
  provideRoutine('stowToken', (t) => void stowed.push(t.id));
  provideRoutine('showSystemLine', (html) => void lines.push(html));
});

describe('deleting a token', () => {
  it('leaves the order in place with the turn on the same combatant, and lets go of the selection', () => {
    const tokens = [tok(1), tok(2), tok(3)];
    state.tokens = tokens;
    const order = [{ id: 1, v: 5 }, { id: 2, v: 4 }, { id: 3, v: 3 }];
    state.order = order;
    state.turn = 2;
    ui.selectedTokenId = 1;
    deleteToken(tokens[0]);
    expect(state.tokens).toBe(tokens);
    expect(state.order).toBe(order);
    expect(order.map((e) => e.id)).toEqual([2, 3]);
    expect(state.turn).toBe(1);
    expect(ui.selectedTokenId).toBeNull();
    expect(lines).toEqual(['<strong>T1</strong> est supprimé.']);
    expect(document.querySelector('#toast')!.textContent).toBe('Supprimé · Ctrl+Z pour annuler');
  });

  it('removes a token from the reserve', () => {
    const kept = tok(8);
    state.roster = [tok(9), kept];
    deleteToken(state.roster[0]);
    expect(state.roster).toEqual([kept]);
  });
});

describe('a player’s own reserve', () => {
  beforeEach(() => {
    session.role = 'player';
    provideRoutine('chatMembers', () => [{ id: 'u1', name: 'Lou', role: 'player' }]);
  });

  it('asks the game master to stow a token the player owns', () => {
    const t = tok(4, { owner: 'u2', co: ['u1'] });
    requestStow(t);
    expect(sent).toEqual([['stow', { u: 'u1', id: 4 }]]);
    expect(document.querySelector('#toast')!.textContent).toBe('T4 retourne dans ta réserve');
  });

  it('does nothing offline or for another player’s token', () => {
    requestStow(tok(4, { owner: 'u2' }));
    provideRoutine('chatMembers', () => []);
    requestStow(tok(5, { owner: 'u1' }));
    expect(sent).toEqual([]);
  });

  it('Delete on another player’s token does nothing; on its own it asks', () => {
    state.tokens = [tok(4, { owner: 'u2' }), tok(5, { owner: 'u1' })];
    ui.selectedTokenId = 4;
    expect(onDeleteKey(false)).toBe(false);
    ui.selectedTokenId = 5;
    session.spectator = true;
    expect(onDeleteKey(false)).toBe(false);
    session.spectator = false;
    expect(onDeleteKey(true)).toBe(true);
    expect(sent).toEqual([['stow', { u: 'u1', id: 5 }]]);
  });
});

describe('the game master stowing for a player', () => {
  it.each([
    ['its token on the table', 'u1', 1, [1], []],
    ['another player’s token on the table', 'u9', 1, [], []],
    ['an id that is text', 'u1', '1', [], []],
  ])('%s', (_case, user, id, stowedIds, roster) => {
    state.tokens = [tok(1, { owner: 'u1' })];
    stowForPlayer(user, id);
    expect(stowed).toEqual(stowedIds);
    expect(state.roster.map((t) => t.id)).toEqual(roster);
  });

  it('finds the token in the scene where the player stands, and only when he owns it', () => {
    state.tokens = [];
    const away = [tok(6, { owner: 'u1' }), tok(7, { owner: 'u2' })];
    state.scenes = [{ id: 'sc2', name: 'Ailleurs', pjPos: {}, view: null, tokens: away }];
    state.solo = { u1: 'sc2' };
    stowForPlayer('u1', 7);
    stowForPlayer('u1', 6);
    expect(away.map((t) => t.id)).toEqual([7]);
    expect(state.roster.map((t) => t.id)).toEqual([6]);
    expect(lines).toEqual(['<strong>T6</strong> est rangé dans la réserve par son joueur.']);
  });
});
