import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine, type RoutineName } from '../core/routines';
import { session, type Role } from '../core/session';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { chat } from '../dice/feedState';
import type { Token } from '../model/token';
import { receiveEvent } from './channelEvents';

const GM = 'u-gm';
const OWNER = 'u-owner';
const CO = 'u-co';
const OTHER = 'u-other';

/** The handler calls the channel made, by routine name. */
const calls: { name: string; args: unknown[] }[] = [];
const called = (name: string) => calls.filter((call) => call.name === name);

const HANDLERS: RoutineName[] = [
  'applyRemoteState', 'refetchPublicState', 'loadMembers', 'mergeMine', 'applyMove', 'applyDoorRequest',
  'followGmCamera', 'stowForPlayer', 'placeForPlayer', 'setInitiative', 'receiveVfx', 'receiveVfxAdd',
  'receiveVfxDel', 'receivePing', 'refreshJournal', 'renderFeed', 'applyStateDelta', 'broadcast',
];

function as(role: Role, id: string): void {
  session.role = role;
  session.currentUser = { id, email: '', name: id };
}

beforeEach(() => {
  calls.length = 0;
  chat.length = 0;
  replaceTable(state, initialTableState());
  state.tokens = [{ id: 7, name: 'Vex', owner: OWNER, co: [CO], x: 0, y: 0 } as Token, { id: 8, name: 'Orc', x: 1, y: 1 } as Token];
  session.currentCampaign = { id: 'c1', name: 'C', gm: GM };
  for (const name of HANDLERS) provideRoutine(name, ((...args: unknown[]) => void calls.push({ name, args })) as never);
  provideRoutine('findTokenAnywhere', (id: unknown) => state.tokens.find((t) => t.id === id));
});

describe('who may send what', () => {
  // Each event reaches a participant of the role given; the senders are those the event names.
  const payloads: Record<string, (sender: string) => Record<string, unknown>> = {
    state: () => ({ s: '{"tokens":[]}', away: [] }),
    stateFor: () => ({ s: '{"tokens":[]}', u: [OWNER] }),
    refetch: () => ({ away: [] }),
    delta: () => ({ s: '{"sc":"sc1"}', e: 'p1', n: 2, away: [] }),
    members: () => ({}),
    cam: () => ({ x: 1, y: 2, s: 1, show: true }),
    chatclear: () => ({}),
    door: () => ({ id: 'd1', open: true }),
    vfx: () => ({ v: { kind: 'fire' } }),
    journal: () => ({}),
    mine: (sender) => ({ u: sender, tokens: [] }),
    stow: (sender) => ({ u: sender, id: 7 }),
    place: (sender) => ({ u: sender, id: 7, x: 1, y: 1 }),
    init: (sender) => ({ u: sender, id: 7, v: 12 }),
    vfxadd: (sender) => ({ u: sender, m: { id: 'm1' } }),
    vfxdel: (sender) => ({ u: sender, id: 'm1' }),
    mvOwn: () => ({ id: 7, x: 3, y: 4 }),
    mvNpc: () => ({ id: 8, x: 3, y: 4 }),
  };
  const handlerOf: Record<string, string> = {
    state: 'applyRemoteState', stateFor: 'applyRemoteState', refetch: 'refetchPublicState', delta: 'applyStateDelta', members: 'loadMembers',
    cam: 'followGmCamera', chatclear: 'renderFeed', door: 'applyDoorRequest', vfx: 'receiveVfx',
    journal: 'refreshJournal', mine: 'mergeMine', stow: 'stowForPlayer', place: 'placeForPlayer', init: 'setInitiative',
    vfxadd: 'receiveVfxAdd', vfxdel: 'receiveVfxDel', mvOwn: 'applyMove', mvNpc: 'applyMove',
  };
  // Receiver's role and id, then whether GM, owner, co-owner, another player, no sender may send it.
  it.each([
    ['state', 'player', OWNER, [true, false, false, false, false]],
    ['stateFor', 'player', OWNER, [true, false, false, false, false]],
    ['refetch', 'player', OWNER, [true, false, false, false, false]],
    ['delta', 'player', OWNER, [true, false, false, false, false]],
    ['members', 'player', OWNER, [true, false, false, false, false]],
    ['cam', 'player', OWNER, [true, false, false, false, false]],
    ['chatclear', 'player', OWNER, [true, false, false, false, false]],
    ['door', 'gm', GM, [true, true, true, true, false]],
    ['vfx', 'player', OWNER, [true, true, true, true, false]],
    ['journal', 'player', OWNER, [true, true, true, true, false]],
    ['mine', 'gm', GM, [true, true, true, true, false]],
    ['stow', 'gm', GM, [true, true, true, true, false]],
    ['vfxadd', 'gm', GM, [true, true, true, true, false]],
    ['vfxdel', 'gm', GM, [true, true, true, true, false]],
    // "init" also needs the sender to own or share the token.
    ['init', 'gm', GM, [false, true, true, false, false]],
    ['place', 'gm', GM, [true, true, true, true, false]],
    ['mvOwn', 'player', OTHER, [true, true, true, false, false]],
    ['mvNpc', 'player', OTHER, [true, false, false, false, false]],
  ] as const)('%s', (name, role, me, allowed) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const event = name.startsWith('mv') ? 'mv' : name;
    const acted = [GM, OWNER, CO, OTHER, ''].map((sender) => {
      calls.length = 0;
      as(role, me);
      receiveEvent(event, payloads[name](sender), sender);
      return called(handlerOf[name]).length > 0;
    });
    expect(acted).toEqual(allowed);
  });

  it('a payload naming another user than its sender is ignored', () => {
    as('gm', GM);
    for (const event of ['mine', 'init', 'stow', 'place', 'vfxadd', 'vfxdel']) receiveEvent(event, { u: OWNER, id: 7, v: 3, x: 1, y: 1, tokens: [] }, OTHER);
    expect(calls).toEqual([]);
  });

  it('an event for the other role does nothing', () => {
    as('gm', GM);
    receiveEvent('state', { s: '{}', away: [] }, GM);
    as('player', OWNER);
    receiveEvent('door', { id: 'd1', open: true }, OWNER);
    receiveEvent('unknown', {}, GM);
    receiveEvent('__proto__', {}, GM);
    expect(calls).toEqual([]);
  });
});

describe('what a received event does', () => {
  it('a player named in away ignores "state" and "refetch" and applies only the "stateFor" naming him', () => {
    as('player', OWNER);
    receiveEvent('state', { s: '{"round":1}', away: [OWNER] }, GM);
    receiveEvent('refetch', { away: [OWNER] }, GM);
    receiveEvent('delta', { s: '{"sc":"sc1"}', e: 'p1', n: 2, away: [OWNER] }, GM);
    receiveEvent('stateFor', { s: '{"round":2}', u: [CO] }, GM);
    receiveEvent('stateFor', { s: '{"round":3}', u: [OWNER] }, GM);
    expect(calls).toEqual([{ name: 'applyRemoteState', args: [{ round: 3 }, null] }]);
  });

  it.each([
    ['a whole table of a publication it holds', 'state', { s: '{"round":1}', e: 'p1', n: 4 }, []],
    ['a stored table of a publication it holds', 'refetch', { e: 'p1', n: 4 }, []],
    ['a whole table of a later publication', 'state', { s: '{"round":1}', e: 'p1', n: 5 }, [['applyRemoteState', { round: 1 }, { e: 'p1', n: 5 }]]],
    ['a stored table of another stream', 'refetch', { e: 'p2', n: 1 }, [['refetchPublicState', { e: 'p2', n: 1 }]]],
    ['a whole table without a number', 'state', { s: '{"round":1}' }, [['applyRemoteState', { round: 1 }, null]]],
  ])('a player holding publication 4 and given %s takes only what it lacks', (_case, event, payload, expected) => {
    as('player', OWNER);
    provideRoutine('holdsPublication', (label) => !!label && label.e === 'p1' && label.n <= 4);
    receiveEvent(event, { ...payload, away: [] }, GM);
    expect(calls.map((call) => [call.name, ...call.args])).toEqual(expected);
  });

  it('a delta a player could not lay exactly asks the game master for the whole table, once per wait', async () => {
    vi.useFakeTimers();
    as('player', OWNER);
    provideRoutine('applyStateDelta', (label) => (label.n === 3 ? 'applied' : 'gap'));
    const hellos = () => called('broadcast').filter((call) => call.args[0] === 'hello').length;
    const { WHOLE_TABLE_WAIT_MS } = await import('./channelEvents');
    vi.advanceTimersByTime(WHOLE_TABLE_WAIT_MS);
    receiveEvent('delta', { s: '{}', e: 'p1', n: 3, away: [] }, GM);
    expect(hellos()).toBe(0);
    receiveEvent('delta', { s: '{}', e: 'p1', n: 5, away: [] }, GM);
    receiveEvent('delta', { s: '{}', e: 'p1', n: 6, away: [] }, GM);
    expect(hellos()).toBe(1);
    vi.advanceTimersByTime(WHOLE_TABLE_WAIT_MS);
    receiveEvent('delta', { s: '{}', e: 'p1', n: 7, away: [] }, GM);
    expect(hellos()).toBe(2);
    vi.useRealTimers();
  });

  it.each([
    ['text that is not JSON', '{oops'],
    ['a list', '[1]'],
    ['no text', 12],
  ])('a "state" holding %s is dropped', (_case, s) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    as('player', OWNER);
    receiveEvent('state', { s, away: [] }, GM);
    expect(calls).toEqual([]);
  });

  it('a ping asks everyone to look only when the game master sends it', () => {
    as('player', OWNER);
    receiveEvent('ping', { x: 1, y: 2, f: true }, CO);
    receiveEvent('ping', { x: 1, y: 2, f: true }, GM);
    expect(called('receivePing').map((call) => (call.args[0] as { f: boolean }).f)).toEqual([false, true]);
  });

  it.each([
    ['a numeric text id', { u: OWNER, id: '7', v: '14' }, [[7, 14]]],
    ['an id that is no number', { u: OWNER, id: 'x', v: 14 }, []],
    ['an infinite value', { u: OWNER, id: 7, v: 'Infinity' }, []],
  ])('"init" with %s', (_case, payload, expected) => {
    as('gm', GM);
    receiveEvent('init', payload, OWNER);
    expect(called('setInitiative').map((call) => call.args)).toEqual(expected);
  });

  it('a "chatdel" is obeyed from the line’s author or the game master, and a missing id does nothing', () => {
    as('player', OTHER);
    chat.push({ type: 'msg', t: 1, _id: 1, _a: OWNER }, { type: 'msg', t: 2, _id: 2, _a: OWNER });
    receiveEvent('chatdel', { id: 1 }, CO);
    receiveEvent('chatdel', { id: 1 }, OWNER);
    receiveEvent('chatdel', { id: 2 }, GM);
    receiveEvent('chatdel', { id: 99 }, GM);
    expect(chat).toEqual([]);
  });
});
