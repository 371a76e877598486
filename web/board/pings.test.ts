import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../characters/types';
import { writableTable as state } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { addPing, PINGS, pingColor, receivePing, sendPing } from './pings';

const sent: { event: string; payload: unknown }[] = [];

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

beforeEach(() => {
  PINGS.length = 0;
  sent.length = 0;
  provideRoutine('broadcast', (event, payload) => void sent.push({ event, payload }));
  session.role = 'gm';
  session.spectator = false;
  session.currentUser = { id: 'u1', email: 'a@b.c', name: 'Mira' };
  state.tokens = [];
});

describe('pings', () => {
  it('a 21st ping pushes out the oldest', () => {
    for (let i = 0; i < 21; i++) addPing(i, 0);
    expect(PINGS).toHaveLength(20);
    expect(PINGS[0].x).toBe(1);
  });

  it.each([
    ['gm', [], '#d6b066'],
    ['player', [], '#6a9be0'],
    ['player', [tok(1, { owner: 'u2', color: '#112233' }), tok(2, { owner: 'u1', color: '#abcdef' })], '#abcdef'],
    ['player', [tok(2, { owner: 'u9', co: ['u1'], color: 'rgb(1, 2, 3)' })], '#010203'],
    ['player', [tok(2, { owner: 'u1', color: 'javascript:alert(1)' })], '#d6b066'],
  ] as const)('%s with tokens %o pings in %s', (role, tokens, color) => {
    session.role = role;
    state.tokens = [...tokens];
    expect(pingColor()).toBe(color);
  });

  it('a player’s Shift ping recentres nobody; a spectator sends nothing', () => {
    session.role = 'player';
    sendPing({ x: 5, y: 6 }, true);
    expect(sent).toEqual([{ event: 'ping', payload: { x: 5, y: 6, c: '#6a9be0', n: 'Mira', f: false } }]);
    session.spectator = true;
    sendPing({ x: 5, y: 6 }, false);
    expect(sent).toHaveLength(1);
    expect(PINGS).toHaveLength(2);
  });

  it.each([
    [{ x: 1, y: 2, c: '#00ff00', n: 'Bob' }, { x: 1, y: 2, color: '#00ff00', name: 'Bob' }],
    [{ x: 1, y: 2, c: 'red;', n: 'x'.repeat(50) }, { x: 1, y: 2, color: '#d6b066', name: 'x'.repeat(30) }],
    [{ x: 1, y: 2, c: 7, n: { a: 1 } }, { x: 1, y: 2, color: '#d6b066', name: '' }],
    [{ x: Infinity, y: 2 }, null],
    [{ x: '1', y: 2 }, null],
    [{ y: 2 }, null],
    ['ping', null],
  ])('receiving %o', (payload, ping) => {
    receivePing(payload);
    if (ping) expect(PINGS).toEqual([expect.objectContaining(ping)]);
    else expect(PINGS).toEqual([]);
  });
});
