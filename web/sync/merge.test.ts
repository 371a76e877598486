import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { NET, noteEffectTouch, session } from '../core/session';
import { state } from '../core/state';
import { undoHistory } from '../core/undo';
import type { Token } from '../model/token';
import { EFFECT_WINDOW_MS, mergeMine } from './merge';
import { applyDoorRequest, applyMove } from './moves';

const GM = 'u-gm';
const OWNER = 'u-owner';
const CO = 'u-co';
const OTHER = 'u-other';
/** A spectator is no member: the channel stamps whatever id his connection has. */
const SPECTATOR = 'spectateur';

let saves: boolean[];

function token(extra: Partial<Token> = {}): Token {
  return { id: 7, name: 'Lia', color: '#112233', x: 1, y: 1, size: 1, hp: 10, max: 10, init: 2, vision: 0, hidden: false, owner: OWNER, co: [CO], ...extra };
}

beforeEach(() => {
  vi.useFakeTimers();
  saves = [];
  provideRoutine('doSave', () => void saves.push(undoHistory.remote));
  Object.assign(session, { role: 'gm', spectator: false, currentUser: { id: GM, email: '', name: 'MJ' }, currentCampaign: { id: 'c1', name: 'C', gm: GM } });
  state.tokens = [token()];
  state.roster = [];
  state.scene = 's1';
  state.scenes = [{ id: 's1' } as never];
  state.doors = [{ id: 'd1', x1: 0, y1: 0, x2: 1, y2: 0, open: false }];
  NET.mineAt.clear();
  NET.gmTouch.clear();
});

afterEach(() => {
  vi.useRealTimers();
  session.role = 'local';
});

describe('who may send what', () => {
  const mine = (sender: string) => mergeMine({ u: sender, tokens: [{ id: 7, hp: 3 }] }, sender);
  const mv = (sender: string) => applyMove({ id: 7, x: 5, y: 6 }, sender);
  // Any participant may ask for a door: the request names no sender to check.
  const door = (_sender: string) => applyDoorRequest({ id: 'd1', open: true });
  const effect = {
    mine: () => state.tokens[0].hp === 3,
    mv: () => state.tokens[0].x === 5 && state.tokens[0].y === 6,
    door: () => state.doors![0].open,
  };
  const send = { mine, mv, door };

  it.each([
    ['mine', GM, false],
    ['mine', OWNER, true],
    ['mine', CO, true],
    ['mine', OTHER, false],
    ['mine', SPECTATOR, false],
    ['mv', GM, true],
    ['mv', OWNER, true],
    ['mv', CO, true],
    ['mv', OTHER, false],
    ['mv', SPECTATOR, false],
    ['door', GM, true],
    ['door', OWNER, true],
    ['door', CO, true],
    ['door', OTHER, true],
    ['door', SPECTATOR, true],
  ] as const)('"%s" from %s acts: %s', (event, sender, acts) => {
    send[event](sender);
    expect(effect[event]()).toBe(acts);
  });

  it('ignores a "mine" whose u names another user than its authenticated sender', () => {
    mergeMine({ u: OWNER, tokens: [{ id: 7, hp: 3 }] }, OTHER);
    expect(state.tokens[0].hp).toBe(10);
    expect(saves).toEqual([]);
  });

  it('ignores "mine" and "door" on a player’s page', () => {
    session.role = 'player';
    mine(OWNER);
    door(OWNER);
    expect([effect.mine(), effect.door()]).toEqual([false, false]);
  });
});

describe('mergeMine', () => {
  it('takes only the fields a player may change, and saves without an undo step', () => {
    mergeMine(
      {
        u: OWNER,
        tokens: [{ id: 7, x: 4, hp: 5, name: 'x'.repeat(80), owner: OTHER, co: [OTHER], hidden: true, layer: 'gm', pj: true, vision: 99, color: 'rgb(1, 2, 3)' }],
      },
      OWNER,
    );
    const merged = state.tokens[0];
    expect(merged).toMatchObject({ x: 4, hp: 5, owner: OWNER, co: [CO], hidden: false, vision: 0, color: '#010203' });
    expect(merged.name).toHaveLength(60);
    expect(merged.layer).toBeUndefined();
    expect(merged.pj).toBeUndefined();
    expect(saves).toEqual([true]);
    expect(undoHistory.remote).toBe(false);
  });

  it('skips a bad field and keeps the good ones of the same token', () => {
    mergeMine({ u: OWNER, tokens: [{ id: 7, hp: Number.NaN, max: 'x', size: 0.1, rot: Infinity, conds: [1], thp: 4, size2: 3 }] }, OWNER);
    expect(state.tokens[0]).toMatchObject({ hp: 10, max: 10, size: 1, thp: 4 });
    expect(state.tokens[0].rot).toBeUndefined();
    expect(state.tokens[0].conds).toBeUndefined();
  });

  it('merges the sender’s tokens and leaves another’s in the same event', () => {
    state.tokens.push(token({ id: 8, owner: OTHER, co: [] }));
    mergeMine({ u: OWNER, tokens: [{ id: 8, hp: 1 }, { id: '7', hp: 2 }, { id: 7, hp: 3 }] }, OWNER);
    expect(state.tokens.map((t) => t.hp)).toEqual([3, 10]);
  });

  it('finds a token in the reserve and in a scene not displayed', () => {
    state.tokens = [];
    state.roster = [token({ id: 1 })];
    state.scenes = [{ id: 's1' } as never, { id: 's2', tokens: [token({ id: 2 })] } as never];
    mergeMine({ u: OWNER, tokens: [{ id: 1, hp: 1 }, { id: 2, hp: 2 }] }, OWNER);
    expect([state.roster[0].hp, state.scenes[1].tokens[0].hp]).toEqual([1, 2]);
  });

  it.each([
    [EFFECT_WINDOW_MS - 1, false],
    [EFFECT_WINDOW_MS, true],
  ])('%i ms after the game master touched its effects, a copy’s effects are taken: %s', (elapsed, taken) => {
    noteEffectTouch(7);
    vi.advanceTimersByTime(elapsed);
    mergeMine({ u: OWNER, tokens: [{ id: 7, hp: 4, fx: ['rage'], alpha: 0.5, dead: true, auraR: 6, auraC: '#ffffff' }] }, OWNER);
    const t = state.tokens[0];
    expect(t.hp).toBe(4);
    expect([t.fx, t.alpha, t.dead, t.auraR, t.auraC]).toEqual(taken ? [['rage'], 0.5, true, 6, '#ffffff'] : [undefined, undefined, undefined, undefined, undefined]);
  });

  it('remembers when each token was merged, for the stored rows that follow', () => {
    vi.setSystemTime(50_000);
    mergeMine({ u: OWNER, tokens: [{ id: 7 }] }, OWNER);
    expect(NET.mineAt.get(7)).toBe(50_000);
  });
});
