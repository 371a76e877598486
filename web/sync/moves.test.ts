import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { board } from '../board/boardState';
import { provideRoutine } from '../core/routines';
import { session } from '../core/session';
import { writableTable as state } from '../core/state';
import type { Token } from '../model/token';
import { applyDoorRequest, applyMove, broadcastMove, MOVE_DELAY_MS } from './moves';

let sent: { event: string; payload: unknown }[];
let saves: number;

const token = (id: number, extra: Partial<Token> = {}): Token =>
  ({ id, name: 'T', color: '#000000', x: 0, y: 0, size: 1, hp: 1, max: 1, init: 0, vision: 0, hidden: false, owner: 'u-p', ...extra }) as Token;

beforeEach(() => {
  vi.useFakeTimers();
  sent = [];
  saves = 0;
  provideRoutine('broadcast', (event, payload) => void sent.push({ event, payload }));
  provideRoutine('doSave', () => void saves++);
  Object.assign(session, { role: 'player', spectator: false, currentCampaign: { id: 'c1', name: 'C', gm: 'u-gm' } });
  state.tokens = [token(1), token(2)];
  state.roster = [];
  state.scene = 's1';
  state.scenes = [{ id: 's1' } as never];
  board.dragState = null;
});

afterEach(() => {
  vi.useRealTimers();
  session.role = 'local';
  board.dragState = null;
});

describe('broadcastMove', () => {
  it('sends each dragged token once per tick, at its latest position', () => {
    const [a, b] = state.tokens;
    for (const x of [1, 2, 3]) {
      a.x = x;
      broadcastMove(a);
    }
    broadcastMove(b);
    vi.advanceTimersByTime(MOVE_DELAY_MS - 1);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([
      { event: 'mv', payload: { id: 1, x: 3, y: 0 } },
      { event: 'mv', payload: { id: 2, x: 0, y: 0 } },
    ]);
    a.x = 9;
    broadcastMove(a);
    vi.advanceTimersByTime(MOVE_DELAY_MS);
    expect(sent).toHaveLength(3);
  });

  it.each([
    ['local play', { role: 'local', spectator: false }],
    ['a spectator', { role: 'player', spectator: true }],
  ])('sends nothing in %s', (_name, who) => {
    Object.assign(session, who);
    broadcastMove(state.tokens[0]);
    vi.advanceTimersByTime(MOVE_DELAY_MS);
    expect(sent).toEqual([]);
  });
});

describe('applyMove', () => {
  it.each([
    ['an id as text', { id: '1', x: 4, y: 4 }],
    ['a coordinate that is not finite', { id: 1, x: Infinity, y: 4 }],
    ['a coordinate missing', { id: 1, x: 4 }],
    ['an unknown token', { id: 99, x: 4, y: 4 }],
    ['no payload', null],
  ])('ignores %s', (_name, payload) => {
    applyMove(payload);
    expect(state.tokens[0]).toMatchObject({ x: 0, y: 0 });
  });

  it('leaves the tokens this user is dragging, alone or in a group, under his pointer', () => {
    const [a, b] = state.tokens;
    board.dragState = { kind: 'tok', token: a, ox: 0, oy: 0, sx: 0, sy: 0, group: [{ t: b, sx: 0, sy: 0 }] };
    applyMove({ id: 1, x: 5, y: 5 });
    applyMove({ id: 2, x: 5, y: 5 });
    expect([a.x, b.x]).toEqual([0, 0]);
    board.dragState = null;
    applyMove({ id: 1, x: 5, y: 5 });
    expect(a.x).toBe(5);
    expect(saves).toBe(0);
  });
});

describe('applyDoorRequest', () => {
  beforeEach(() => {
    session.role = 'gm';
    state.doors = [{ id: 'd1', x1: 0, y1: 0, x2: 1, y2: 0, open: true }];
    state.scenes = [{ id: 's1' } as never, { id: 's2', doors: [{ id: 'd2', x1: 0, y1: 0, x2: 1, y2: 0, open: false }] } as never];
  });

  it('sets the door to the state asked, wherever its scene, and saves', () => {
    applyDoorRequest({ id: 'd2', open: 1 });
    applyDoorRequest({ id: 'd1', open: false });
    expect([state.scenes?.[1]?.doors?.[0]?.open, state.doors?.[0]?.open]).toEqual([true, false]);
    expect(saves).toBe(2);
  });

  it('ignores an unknown door or an id that is not text', () => {
    applyDoorRequest({ id: 'd9', open: false });
    applyDoorRequest({ id: 1, open: false });
    expect(state.doors![0].open).toBe(true);
    expect(saves).toBe(0);
  });
});
