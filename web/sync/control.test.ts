import { afterEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { routines } from '../core/routines';
import { session, type Role } from '../core/session';
import { install } from './install';

const mine = { id: 1, owner: 'u1' } as Token;
const shared = { id: 2, owner: 'u2', co: ['u1'] } as Token;
const theirs = { id: 3, owner: 'u2' } as Token;
const nobodys = { id: 4 } as Token;

afterEach(() => {
  session.role = 'local';
  session.currentUser = null;
});

const asUser = (role: Role) => {
  session.role = role;
  session.currentUser = { id: 'u1', email: '', name: 'Lou' };
};

describe('canControl', () => {
  it.each(['local', 'gm', 'player'] as const)('denies every token while nobody provides it (%s)', (role) => {
    asUser(role);
    for (const token of [mine, shared, theirs, nobodys]) expect(routines.canControl(token)).toBe(false);
  });

  it.each([
    ['local', [true, true, true, true]],
    ['gm', [true, true, true, true]],
    ['player', [true, true, false, false]],
  ] as const)('once installed, a %s may move: own, shared, another’s, nobody’s = %j', (role, expected) => {
    install();
    asUser(role);
    expect([mine, shared, theirs, nobodys].map((token) => routines.canControl(token))).toEqual(expected);
  });
});
