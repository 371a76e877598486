import { beforeEach, describe, expect, it } from 'vitest';
import { queueDice } from './testDice';
import type { Token } from '../model/token';
import type { InitiativeEntry } from '../model/initiative';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { newDndSheet } from '../common/sampleSheets';
import { sortOrder, stepTurn, waitingLabel } from './initiativeOrder';
import { beginFirstRound, nextTurn, setInitiative, startCombat, submitInitiative } from './initiative';
import { stowToken } from '../characters/placement';
import type { ChatMessage } from '../model/chat';
import type { GroupRollRow } from './groupRolls';
import { markTurnStart } from '../board/movementMeter';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: id, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

function withDex(id: number, dex: number): Token {
  const sheet = newDndSheet();
  sheet.stats.dex = dex;
  return tok(id, { sheet });
}

const entries = (...pairs: [number, number | null][]): InitiativeEntry[] => pairs.map(([id, v]) => ({ id, v }));
const ids = () => state.order.map((e) => e.id);

let lines: string[];
let ticked: number[];
let sent: [string, unknown][];

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = '';
  mergeIntoTable(state, initialTableState());
  session.role = 'gm';
  session.currentUser = { id: 'u1', email: '', name: 'Lou' };
  ui.selectedTokenId = null;
  lines = [];
  ticked = [];
  sent = [];
  provideRoutine('postSystemLine', (html) => void lines.push(html));
  provideRoutine('tickConditions', (t) => void ticked.push(t.id));
  provideRoutine('broadcast', (event, payload) => void sent.push([event, payload]));
});

describe('sorting the order', () => {
  it.each([
    ['D&D ties go to the higher DEX modifier', 15, 17, [2, 1, 3]],
    ['equal DEX keeps the previous order', 12, 12, [1, 2, 3]],
  ])('%s', (_label, dex1, dex2, expected) => {
    state.tokens = [withDex(1, dex1), withDex(2, dex2), withDex(3, 18)];
    state.order = entries([1, null], [2, null], [3, null]);
    state.turn = 0;
    state.round = 1;
    setInitiative(1, 15);
    setInitiative(2, 15);
    setInitiative(3, 12);
    expect(ids()).toEqual(expected);
  });

  it('under custom rules every token counts the same and the first in the order plays first', () => {
    state.system = { id: 'custom', res: [{ key: 'pv', max: 10 }] };
    state.tokens = [withDex(1, 12), withDex(2, 18), withDex(3, 18)];
    state.order = entries([1, 15], [2, 15], [3, 12]);
    sortOrder(state.order, () => 0);
    expect(ids()).toEqual([1, 2, 3]);
  });

  it('puts rolled entries first, higher first, stable among unrolled ones', () => {
    const order = entries([1, null], [2, 3], [3, null], [4, 9], [5, 3]);
    expect(sortOrder(order, () => 0).map((e) => e.id)).toEqual([4, 2, 5, 1, 3]);
  });
});

describe('stepping through turns', () => {
  const alive = (e: InitiativeEntry) => e.v !== null;
  it.each([
    ['to the next entry', entries([1, 9], [2, 5], [3, 2]), 0, 1, { turn: 1, round: 1, newRounds: [] }],
    ['past the end into round 2', entries([1, 9], [2, 5]), 1, 1, { turn: 0, round: 2, newRounds: [2] }],
    ['skipping an unrolled entry', entries([1, 9], [2, null], [3, 2]), 0, 1, { turn: 2, round: 1, newRounds: [] }],
    ['nobody can play: n + 1 advances, each wrap a round', entries([1, null], [2, null]), 0, 1, { turn: 1, round: 2, newRounds: [2] }],
  ])('%s', (_label, order, turn, round, expected) => {
    expect(stepTurn(order, turn, round, alive)).toEqual(expected);
  });

  it.each([
    [0, 'Tout le monde est prêt'],
    [1, '1 combattant doit lancer'],
    [3, '3 combattants doivent lancer'],
  ])('waiting on %i', (missing, text) => expect(waitingLabel(missing)).toBe(text));
});

describe('a combat', () => {
  it('starts with the living tokens of the token layer, hidden ones included', () => {
    state.tokens = [tok(1), tok(2, { hp: 0 }), tok(3, { dead: true }), tok(4, { layer: 'gm' }), tok(5, { hidden: true })];
    startCombat();
    expect(state.order).toEqual(entries([1, null], [5, null]));
    expect([state.turn, state.round, state.turnPos]).toEqual([-1, 0, null]);
    expect(lines[0]).toContain('Aux armes !');
  });

  it('starts nothing and says nothing without a living token', () => {
    state.tokens = [tok(1, { hp: 0 })];
    startCombat();
    expect(state.order).toEqual([]);
    expect(lines).toEqual([]);
  });

  it('begins round 1 when the last value arrives, and announces the order', () => {
    state.tokens = [tok(1, { name: 'Ana<b>' }), tok(2)];
    startCombat();
    setInitiative(2, 8);
    expect(state.turn).toBe(-1);
    setInitiative(1, 14);
    expect([state.turn, state.round]).toEqual([0, 1]);
    expect(lines.slice(1)).toEqual(['<strong>Ordre d’initiative :</strong> Ana&lt;b&gt; <b>14</b>, T2 <b>8</b>.', 'Au tour de <strong>Ana&lt;b&gt;</strong>.']);
    expect(ui.selectedTokenId).toBe(1);
  });

  it('"Commencer" with one value out of three starts on the rolled token; late values slot in', () => {
    state.tokens = [tok(1), tok(2), tok(3)];
    startCombat();
    setInitiative(2, 10);
    nextTurn();
    expect([ids(), state.turn, state.round]).toEqual([[2, 1, 3], 0, 1]);
    setInitiative(3, 12);
    expect(ids()).toEqual([3, 2, 1]);
    expect(state.order[state.turn].id).toBe(2);
  });

  it('"Commencer" with nobody rolled rolls the creatures, for the game master alone, and names who has not rolled', () => {
    state.tokens = [tok(1, { name: 'Gobelin', sheet: newDndSheet() }), tok(2, { name: 'Aldric', pj: true }), tok(3, { name: 'Ogre', sheet: newDndSheet() })];
    const posted: ChatMessage[] = [];
    provideRoutine('submitInitiative', submitInitiative);
    provideRoutine('sendChatRow', (message) => {
      posted.push(message);
      return Promise.resolve(null);
    });
    startCombat();
    queueDice(7, 15);
    nextTurn();
    expect([ids(), state.turn, state.round]).toEqual([[3, 1, 2], 0, 1]);
    expect(posted).toMatchObject([{ type: 'groll', title: 'Initiative', to: ['u1'], toNames: [] }]);
    expect((posted[0].rows as GroupRollRow[]).map((r) => [r.name, r.total])).toEqual([['Ogre', 15], ['Gobelin', 7]]);
    expect(lines.slice(1, 3)).toEqual([
      '<strong>Ordre d’initiative :</strong> Ogre <b>15</b>, Gobelin <b>7</b>. Pas encore lancé : Aldric.',
      'Au tour de <strong>Ogre</strong>.',
    ]);
  });

  it('"Commencer" with nobody rolled and only characters of the players begins nothing and says who waits', () => {
    document.body.innerHTML = '<div id="toast"></div>';
    state.tokens = [tok(1, { name: 'Aldric', pj: true }), tok(2, { name: 'Sélène', pj: true })];
    startCombat();
    nextTurn();
    expect([state.turn, state.round]).toEqual([-1, 0]);
    expect(lines.slice(1)).toEqual([]);
    expect(document.getElementById('toast')!.textContent).toContain('Personne n’a encore lancé son initiative : Aldric, Sélène.');
  });

  it('skips the dead and the gone, posts "Round 2" before the next announcement, ticks the new combatant', () => {
    state.tokens = [tok(1), tok(2), tok(3)];
    state.order = entries([1, 20], [2, 15], [3, 10], [9, 5]);
    state.turn = 0;
    state.round = 1;
    state.tokens[1].hp = 0;
    nextTurn();
    expect(state.turn).toBe(2);
    expect(ticked).toEqual([3]);
    nextTurn();
    expect([state.turn, state.round]).toEqual([0, 2]);
    expect(lines.slice(-2)).toEqual(['<strong>Round 2</strong>', 'Au tour de <strong>T1</strong>.']);
  });

  it('saves each turn with the cell its combatant starts from', () => {
    const saved: unknown[] = [];
    provideRoutine('markTurnStart', markTurnStart);
    provideRoutine('doSave', () => void saved.push(structuredClone(state.turnPos)));
    state.tokens = [tok(1), tok(2)];
    startCombat();
    setInitiative(1, 14);
    setInitiative(2, 8);
    expect(saved.at(-1)).toEqual({ id: 1, x: 1, y: 0, r: 1 });
    state.tokens[1].x = 6;
    nextTurn();
    expect(saved.at(-1)).toEqual({ id: 2, x: 6, y: 0, r: 1 });
    nextTurn();
    expect(saved.at(-1)).toEqual({ id: 1, x: 1, y: 0, r: 2 });
  });

  it('keeps the turn on the same combatant through new values, stows and removals', () => {
    state.tokens = [tok(1), tok(2), tok(3), tok(4)];
    state.order = entries([1, 20], [2, 15], [3, 10]);
    state.turn = 1;
    state.round = 1;
    setInitiative(4, 18);
    expect(state.order[state.turn].id).toBe(2);
    setInitiative(3, 25);
    expect(state.order[state.turn].id).toBe(2);
    stowToken(state.tokens.find((t) => t.id === 3)!);
    expect(state.order[state.turn].id).toBe(2);
    stowToken(state.tokens.find((t) => t.id === 2)!);
    expect(ids()).toEqual([1, 4]);
    expect(state.order[state.turn].id).toBe(1);
  });

  it('stowing the last combatant ends the combat: turn −1, round 0', () => {
    state.tokens = [tok(1)];
    state.order = entries([1, 12]);
    state.turn = 0;
    state.round = 3;
    stowToken(state.tokens[0]);
    expect([state.order, state.turn, state.round]).toEqual([[], -1, 0]);
    expect(state.roster.map((t) => t.id)).toEqual([1]);
  });

  it.each([
    ['a value that is not a number', 1, Number.NaN],
    ['an infinite value', 1, Number.POSITIVE_INFINITY],
    ['a token not on the board', 7, 12],
  ])('ignores %s', (_label, id, value) => {
    state.tokens = [tok(1), tok(2)];
    state.order = entries([1, null], [2, null]);
    setInitiative(id, value);
    expect(state.order).toEqual(entries([1, null], [2, null]));
  });

  it('a player sends his value online and changes nothing himself', () => {
    state.tokens = [tok(1, { owner: 'u1' })];
    state.order = entries([1, null]);
    session.role = 'player';
    submitInitiative(state.tokens[0], 13);
    expect(sent).toEqual([['init', { u: 'u1', id: 1, v: 13 }]]);
    expect(state.order).toEqual(entries([1, null]));
  });

  it('outside combat an initiative result does nothing', () => {
    state.tokens = [tok(1)];
    submitInitiative(state.tokens[0], 13);
    beginFirstRound();
    expect(state.order).toEqual([]);
  });
});
