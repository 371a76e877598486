import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { NET, session } from '../core/session';
import { stampGmTouch } from '../effects/tokenEffects';
import { writableTable as state } from '../core/state';
import { savingReceivedChange } from '../core/table-changes';
import { undoHistory } from '../core/undo';
import type { Token } from '../model/token';
import { EFFECT_WINDOW_MS, mergeMine, takenEdits } from './merge';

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
  provideRoutine('doSave', () => void saves.push(savingReceivedChange()));
  Object.assign(session, { role: 'gm', spectator: false, currentUser: { id: GM, email: '', name: 'MJ' }, currentCampaign: { id: 'c1', name: 'C', gm: GM } });
  state.tokens = [token()];
  state.roster = [];
  state.scene = 's1';
  state.scenes = [{ id: 's1' } as never];
  NET.mineAt = {};
  NET.gmTouch = {};
});

afterEach(() => {
  vi.useRealTimers();
  session.role = 'local';
});

describe('whose copy is taken', () => {
  it.each([
    [GM, false],
    [OWNER, true],
    [CO, true],
    [OTHER, false],
    [SPECTATOR, false],
  ])('a "mine" from %s changes the token: %s', (sender, taken) => {
    mergeMine(sender, [{ id: 7, hp: 3 }]);
    expect(state.tokens[0].hp === 3).toBe(taken);
    expect(saves).toHaveLength(taken ? 1 : 0);
  });

  it('is the game master’s alone', () => {
    session.role = 'player';
    mergeMine(OWNER, [{ id: 7, hp: 3 }]);
    expect(state.tokens[0].hp).toBe(10);
  });
});

describe('mergeMine', () => {
  it('takes only the fields a player may change, and saves without an undo step', () => {
    mergeMine(OWNER, [
      { id: 7, x: 4, hp: 5, name: 'x'.repeat(80), owner: OTHER, co: [OTHER], hidden: true, layer: 'gm', pj: true, vision: 99, color: 'rgb(1, 2, 3)' },
    ]);
    const merged = state.tokens[0];
    expect(merged).toMatchObject({ x: 4, hp: 5, owner: OWNER, co: [CO], hidden: false, vision: 0, color: '#010203' });
    expect(merged.name).toHaveLength(60);
    expect(merged.layer).toBeUndefined();
    expect(merged.pj).toBeUndefined();
    expect(saves).toEqual([true]);
    expect(undoHistory.remote).toBe(false);
  });

  it('takes the rounds left of the conditions the player timed', () => {
    mergeMine(OWNER, [{ id: 7, conds: ['poisoned', 'prone'], condT: { poisoned: 1 } }]);
    expect(state.tokens[0]).toMatchObject({ conds: ['poisoned', 'prone'], condT: { poisoned: 1 } });
  });

  it('skips a bad field and keeps the good ones of the same token', () => {
    mergeMine(OWNER, [{ id: 7, hp: Number.NaN, max: 'x', size: 0.1, rot: Infinity, conds: [1], thp: 4, size2: 3 }]);
    expect(state.tokens[0]).toMatchObject({ hp: 10, max: 10, size: 1, thp: 4 });
    expect(state.tokens[0].rot).toBeUndefined();
    expect(state.tokens[0].conds).toBeUndefined();
  });

  it('merges the sender’s tokens and leaves another’s in the same event', () => {
    state.tokens.push(token({ id: 8, owner: OTHER, co: [] }));
    mergeMine(OWNER, [{ id: 8, hp: 1 }, { id: '7', hp: 2 }, { id: 7, hp: 3 }]);
    expect(state.tokens.map((t) => t.hp)).toEqual([3, 10]);
  });

  it('finds a token in the reserve and in a scene not displayed', () => {
    state.tokens = [];
    state.roster = [token({ id: 1 })];
    state.scenes = [{ id: 's1' } as never, { id: 's2', tokens: [token({ id: 2 })] } as never];
    mergeMine(OWNER, [{ id: 1, hp: 1 }, { id: 2, hp: 2 }]);
    expect([state.roster?.[0]?.hp, state.scenes?.[1]?.tokens?.[0]?.hp]).toEqual([1, 2]);
  });

  it.each([
    [EFFECT_WINDOW_MS - 1, false],
    [EFFECT_WINDOW_MS, true],
  ])('%i ms after the game master touched its effects, a copy’s effects are taken: %s', (elapsed, taken) => {
    stampGmTouch(state.tokens[0]);
    vi.advanceTimersByTime(elapsed);
    mergeMine(OWNER, [{ id: 7, hp: 4, fx: ['rage'], alpha: 0.5, dead: true, auraR: 6, auraC: '#ffffff' }]);
    const t = state.tokens[0];
    expect(t.hp).toBe(4);
    expect([t.fx, t.alpha, t.dead, t.auraR, t.auraC]).toEqual(taken ? [['rage'], 0.5, true, 6, '#ffffff'] : [undefined, undefined, undefined, undefined, undefined]);
  });

  it('remembers when each token was merged, for the stored rows that follow', () => {
    vi.setSystemTime(50_000);
    mergeMine(OWNER, [{ id: 7 }]);
    expect(NET.mineAt[7]).toBe(50_000);
  });
});

describe('a player’s edits, field by field', () => {
  /** The table remembers numbers for the page's life: each case numbers past the ones before. */
  let base = 0;
  const edit = (p: string[], v: unknown, n: number) => ({ p, v, n: base + n });
  const sheetOf = () => state.tokens[0].sheet as unknown as Record<string, unknown>;

  beforeEach(() => {
    base += 100_000;
    provideRoutine('normalizeSheet', () => undefined);
    state.tokens[0].sheet = { notes: 'Piège', stats: { dex: 12, str: 10 } } as never;
  });

  it.each([
    ['leaves the fields he did not touch', [[[['sheet', 'notes'], 'Piège au nord', 1]]], { hp: 10, notes: 'Piège au nord', dex: 12 }],
    ['takes a place deep in the sheet and leaves its neighbours', [[[['sheet', 'stats', 'dex'], 14, 1]]], { notes: 'Piège', dex: 14, str: 10 }],
    ['applies edits of one field in the order the table receives them', [[[['hp'], 3, 1]], [[['hp'], 4, 2]]], { hp: 4 }],
    ['does not apply an edit older than one it already took (sent again after a drop)', [[[['hp'], 3, 2]], [[['hp'], 4, 1]]], { hp: 3 }],
  ])('%s', (_case, events, expected) => {
    for (const set of events) mergeMine(OWNER, [{ id: 7, set: set.map(([p, v, n]) => edit(p as string[], v, n as number)) }]);
    const t = state.tokens[0];
    const sheet = sheetOf();
    const seen = { hp: t.hp, notes: sheet.notes, dex: (sheet.stats as Record<string, number>).dex, str: (sheet.stats as Record<string, number>).str };
    expect(seen).toMatchObject(expected);
  });

  it('keeps what the game master changed after taking an edit when the same edit comes again', () => {
    mergeMine(OWNER, [{ id: 7, set: [edit(['sheet', 'notes'], 'Piè', 4)] }]);
    sheetOf().notes = 'Piège au nord';
    mergeMine(OWNER, [{ id: 7, set: [edit(['sheet', 'notes'], 'Piè', 4), edit(['hp'], 6, 5)] }]);
    expect([sheetOf().notes, state.tokens[0].hp]).toEqual(['Piège au nord', 6]);
    expect(takenEdits()[OWNER]).toBe(base + 5);
  });

  it('counts the numbers of each player apart', () => {
    state.tokens.push(token({ id: 8, owner: OTHER, co: [] }));
    mergeMine(OWNER, [{ id: 7, set: [edit(['hp'], 3, 900)] }]);
    mergeMine(OTHER, [{ id: 8, set: [edit(['hp'], 4, 10)] }]);
    expect(state.tokens.map((t) => t.hp)).toEqual([3, 4]);
    expect(takenEdits()).toMatchObject({ [OWNER]: base + 900, [OTHER]: base + 10 });
  });

  it('removes a sheet entry the player removed', () => {
    mergeMine(OWNER, [{ id: 7, set: [{ p: ['sheet', 'stats', 'str'], n: base + 1 }] }]);
    expect(sheetOf().stats).toEqual({ dex: 12 });
  });

  it.each([
    ['a field no player may change', ['hidden'], true],
    ['a place inside a field other than the sheet', ['crop', 'sx'], 3],
    ['the prototype', ['sheet', '__proto__', 'polluted'], true],
    ['a path too deep', ['sheet', 'a', 'b', 'c', 'd'], 1],
    ['an empty key', ['sheet', ''], 1],
  ])('ignores an edit of %s and keeps the others of the event', (_case, p, v) => {
    mergeMine(OWNER, [{ id: 7, set: [{ p, v, n: base + 1 }, edit(['hp'], 2, 2)] }]);
    expect(state.tokens[0].hp).toBe(2);
    expect(state.tokens[0].hidden).toBe(false);
    expect(state.tokens[0].crop).toBeUndefined();
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(sheetOf()).sort()).toEqual(['notes', 'stats']);
  });
});
