import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** What the fake backend was asked, the rows it reads back and the error it answers. */
const backend = vi.hoisted(() => ({
  calls: [] as { table: string; op: string; arg?: unknown; filters: [string, string, unknown][] }[],
  rows: [] as unknown[],
  error: null as unknown,
}));

vi.mock('./backend', () => {
  const query = (table: string, op: string, arg?: unknown) => {
    const call = { table, op, arg, filters: [] as [string, string, unknown][] };
    backend.calls.push(call);
    const chain = {
      eq: (column: string, value: unknown) => (call.filters.push(['eq', column, value]), chain),
      lte: (column: string, value: unknown) => (call.filters.push(['lte', column, value]), chain),
      then: (resolve: (answer: unknown) => void) => resolve({ data: op === 'select' ? backend.rows : null, error: backend.error }),
    };
    return chain;
  };
  return {
    backendClient: {
      from: (table: string) => ({
        select: (columns: string) => query(table, 'select', columns),
        delete: () => query(table, 'delete'),
        upsert: (rows: unknown, options: unknown) => query(table, 'upsert', { rows, options }),
      }),
    },
  };
});

import type { Token } from '../model/token';
import { NOT_ALLOWED_TEXT } from '../common/errorTexts';

// Fresh modules per test: the player's last stored rows and timers live in the module.
let NET: typeof import('../core/session').NET;
let session: typeof import('../core/session').session;
let state: typeof import('../core/state').writableTable;
let rows: typeof import('./playerRows');
let writes: typeof import('./playerWrites');

const PLAYER = 'u-p';
let sent: { event: string; payload: unknown }[];
let lines: string[];
let saves: boolean[];

const token = (id: number, extra: Partial<Token> = {}): Token =>
  ({ id, name: 'Lia', color: '#112233', x: 2, y: 3, size: 1, hp: 9, max: 9, init: 0, vision: 0, hidden: false, owner: PLAYER, ...extra }) as Token;

const row = (tokenId: unknown, data: unknown, extra: Record<string, unknown> = {}) => ({
  token_id: tokenId,
  owner: PLAYER,
  data,
  updated_at: '2026-01-01T10:00:00.000Z',
  ...extra,
});

const deletes = () => backend.calls.filter((call) => call.op === 'delete').map((call) => call.filters);
const upserts = () => backend.calls.filter((call) => call.op === 'upsert').map((call) => call.arg as { rows: Record<string, unknown>[] });

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  ({ NET, session } = await import('../core/session'));
  ({ writableTable: state } = await import('../core/state'));
  const { savingReceivedChange } = await import('../core/table-changes');
  const { provideRoutine } = await import('../core/routines');
  const { declareAllFallbacks } = await import('../fallbacks');
  declareAllFallbacks();
  rows = await import('./playerRows');
  writes = await import('./playerWrites');
  backend.calls = [];
  backend.rows = [];
  backend.error = null;
  sent = [];
  lines = [];
  saves = [];
  provideRoutine('broadcast', (event, payload) => void sent.push({ event, payload }));
  provideRoutine('showSystemLine', (html) => void lines.push(html));
  provideRoutine('doSave', () => void saves.push(savingReceivedChange()));
  state.tokens = [token(1), token(2, { owner: 'u-x', co: [PLAYER] }), token(3, { owner: 'u-x' })];
  state.roster = [token(4)];
  state.scene = 's1';
  state.scenes = [{ id: 's1' } as never];
  NET.mineAt = {};
  NET.ptWarned = false;
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  session.role = 'local';
});

describe('a player’s save', () => {
  let ownEdits: typeof import('./ownEdits');

  /** The page as the last received table left it: the player's next edits are told from here. */
  beforeEach(async () => {
    Object.assign(session, { role: 'player', spectator: false, currentUser: { id: PLAYER, email: '', name: 'P' }, currentCampaign: { id: 'c1', name: 'C', gm: 'u-gm' } });
    localStorage.clear();
    ownEdits = await import('./ownEdits');
    ownEdits.takeOwnSnapshot();
  });

  const mines = () => sent.filter((event) => event.event === 'mine').map((event) => event.payload as { u: string; tokens: { id: number; set: { p: string[]; v?: unknown }[] }[] });
  const places = (tokens: { id: number; set: { p: string[]; v?: unknown }[] }[]) => tokens.map((t) => [t.id, t.set.map((e) => [e.p.join('.'), e.v])]);

  it('sends what changed on his owned and shared tokens, once, 150 ms after the first of a burst of saves', () => {
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    vi.advanceTimersByTime(writes.MINE_DELAY_MS - 50);
    state.tokens[1].sheet = { notes: 'Col' } as never;
    state.tokens[2].hp = 1;
    writes.persistOnline('');
    vi.advanceTimersByTime(49);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(mines()).toHaveLength(1);
    expect(mines()[0].u).toBe(PLAYER);
    expect(places(mines()[0].tokens)).toEqual([
      [1, [['hp', 5]]],
      [2, [['sheet', { notes: 'Col' }]]],
    ]);
  });

  it('sends nothing for a save that changed none of his tokens', () => {
    state.tokens[2].hp = 1;
    writes.persistOnline('');
    vi.advanceTimersByTime(writes.ROW_DELAY_MS);
    expect(sent).toEqual([]);
  });

  it('sends them again, later and later, until a table of the game master holds them', async () => {
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    const times: number[] = [];
    const start = Date.now();
    for (let step = 0; step < 80; step++) {
      const before = mines().length;
      await vi.advanceTimersByTimeAsync(100);
      if (mines().length > before) times.push(Date.now() - start);
    }
    expect(times).toEqual([200, 1200, 3200, 7200]);
    writes.takeAnswer({ [PLAYER]: Number.MAX_SAFE_INTEGER });
    await vi.advanceTimersByTimeAsync(writes.RESEND_MOST_MS * 2);
    expect(mines()).toHaveLength(4);
  });

  it.each([
    ['does not hold them', {}, 2],
    ['holds another player’s only', { 'u-x': Number.MAX_SAFE_INTEGER }, 2],
    ['holds them', { [PLAYER]: Number.MAX_SAFE_INTEGER }, 1],
  ])('sends them again at once when a table of the game master %s', async (_case, taken, count) => {
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    await vi.advanceTimersByTimeAsync(writes.MINE_DELAY_MS);
    writes.takeAnswer({});
    expect(mines()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(writes.ANSWER_LAG_MS);
    writes.takeAnswer(taken);
    expect(mines()).toHaveLength(count);
  });

  it('stores the edits of the tokens he owns that the game master does not hold yet, without positions, 4 s after his last save', async () => {
    state.tokens[0].hp = 5;
    state.tokens[0].x = 7;
    state.tokens[1].hp = 5;
    writes.persistOnline('');
    vi.advanceTimersByTime(writes.ROW_DELAY_MS - 1);
    state.roster![0].name = 'Bo';
    writes.persistOnline('');
    vi.advanceTimersByTime(writes.ROW_DELAY_MS - 1);
    expect(upserts()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const [write] = upserts();
    expect(write.rows.map((r) => [r.token_id, places([{ id: 0, ...(r.data as { set: [] }) }])[0][1]])).toEqual([
      [1, [['hp', 5]]],
      [4, [['name', 'Bo']]],
    ]);
    expect(write.rows[0]).toMatchObject({ campaign: 'c1', owner: PLAYER });
    expect(write).toMatchObject({ options: { onConflict: 'campaign,token_id' } });
  });

  it('stores nothing once the game master’s table holds his edits, nor for a move alone', async () => {
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    writes.takeAnswer({ [PLAYER]: Number.MAX_SAFE_INTEGER });
    state.tokens[0].x = 8;
    writes.persistOnline('');
    await vi.advanceTimersByTimeAsync(writes.ROW_DELAY_MS);
    expect(upserts()).toEqual([]);
  });

  it('shows the first failed write only, and writes the rows again until one goes through', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.error = { message: 'new row violates row-level security policy <b>', code: '42501' };
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    await vi.advanceTimersByTimeAsync(writes.ROW_DELAY_MS * 2);
    expect(upserts()).toHaveLength(2);
    backend.error = null;
    await vi.advanceTimersByTimeAsync(writes.ROW_DELAY_MS * 2);
    expect(upserts()).toHaveLength(3);
    // In French, by its code: the server's English never reaches the chat.
    expect(lines).toEqual([writes.ROW_FAILURE_LINE + NOT_ALLOWED_TEXT]);
  });

  it('keeps his edits in the browser: a page opened later lays them over the table and sends them', async () => {
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    vi.resetModules();
    const fresh = await import('./playerWrites');
    ({ writableTable: state } = await import('../core/state'));
    const { provideRoutine } = await import('../core/routines');
    provideRoutine('broadcast', (event, payload) => void sent.push({ event, payload }));
    ({ session } = await import('../core/session'));
    Object.assign(session, { role: 'player', spectator: false, currentUser: { id: PLAYER, email: '', name: 'P' }, currentCampaign: { id: 'c1', name: 'C', gm: 'u-gm' } });
    state.tokens = [token(1), token(3, { owner: 'u-x' })];
    await fresh.applyOwnPlayerTokenRows();
    expect(state.tokens[0].hp).toBe(5);
    expect(places(mines()[0].tokens)).toEqual([[1, [['hp', 5]]]]);
  });

  it('sends and stores nothing for a spectator', async () => {
    session.spectator = true;
    state.tokens[0].hp = 5;
    writes.persistOnline('');
    await vi.advanceTimersByTimeAsync(writes.ROW_DELAY_MS);
    expect([sent, upserts()]).toEqual([[], []]);
  });

  it('takes back at open his rows not yet applied: sheet fields only of the older form, and his edits', async () => {
    backend.rows = [
      row(1, { hp: 4, x: 40, owner: 'u-x' }),
      row(3, { hp: 1 }),
      row('4', { hp: 2 }),
      row(4, { set: [{ p: ['hp'], v: 3, n: 5 }, { p: ['x'], v: 30, n: 6 }] }),
    ];
    await writes.applyOwnPlayerTokenRows();
    expect(state.tokens.map((t) => [t.hp, t.x, t.owner])).toEqual([
      [4, 2, PLAYER],
      [9, 2, 'u-x'],
      [9, 2, 'u-x'],
    ]);
    expect([state.roster![0].hp, state.roster![0].x]).toEqual([3, 30]);
    expect(backend.calls[0].filters).toEqual([
      ['eq', 'campaign', 'c1'],
      ['eq', 'owner', PLAYER],
    ]);
  });
});

describe('applyPlayerTokenRows', () => {
  beforeEach(() => {
    Object.assign(session, { role: 'gm', spectator: false, currentUser: { id: 'u-gm', email: '', name: 'MJ' }, currentCampaign: { id: 'c1', name: 'C', gm: 'u-gm' } });
  });

  it.each([
    [8_000 - 1, 9],
    [8_000, 4],
  ])('%i ms after a "mine" for its token, a row sets hp to %i; it is deleted either way', async (elapsed, hp) => {
    vi.setSystemTime(100_000);
    NET.mineAt[1] = 100_000;
    vi.setSystemTime(100_000 + elapsed);
    await rows.applyPlayerTokenRows([row(1, { hp: 4 })]);
    expect(state.tokens[0].hp).toBe(hp);
    expect(deletes()).toEqual([
      [
        ['eq', 'campaign', 'c1'],
        ['eq', 'token_id', 1],
        ['lte', 'updated_at', '2026-01-01T10:00:00.000Z'],
      ],
    ]);
  });

  it('applies every pending row at open, then saves once without an undo step', async () => {
    backend.rows = [row(1, { hp: 4, x: 30, hidden: true }), row(4, { name: 'Bo' })];
    await rows.applyPlayerTokenRows();
    expect(state.tokens[0]).toMatchObject({ hp: 4, x: 2, hidden: false });
    expect(state.roster![0].name).toBe('Bo');
    expect(deletes()).toHaveLength(2);
    expect(saves).toEqual([true]);
  });

  it.each([
    ['a token deleted meanwhile', row(99, { hp: 1 }), 1],
    ['a token its writer no longer owns', row(3, { hp: 1 }), 1],
    ['an id as text', row('1', { hp: 1 }), 0],
    ['data that is not an object', row(1, 'hp'), 1],
    ['no owner', row(1, { hp: 1 }, { owner: null }), 1],
    ['no time of writing', row(1, { hp: 1 }, { updated_at: null }), 0],
  ])('applies nothing for %s', async (_name, bad, deleted) => {
    await rows.applyPlayerTokenRows([bad]);
    expect(state.tokens.map((t) => t.hp)).toEqual([9, 9, 9]);
    expect(deletes()).toHaveLength(deleted);
    expect(saves).toEqual([]);
  });

  it('takes of a row of edits only those the table does not hold, whenever a "mine" came, and never a position', async () => {
    const { mergeMine } = await import('./merge');
    NET.mineAt[1] = Date.now();
    mergeMine(PLAYER, [{ id: 1, set: [{ p: ['hp'], v: 6, n: 5 }] }]);
    await rows.applyPlayerTokenRows([
      row(1, { set: [{ p: ['hp'], v: 4, n: 3 }, { p: ['name'], v: 'Lia la Brave', n: 7 }, { p: ['x'], v: 30, n: 8 }] }),
    ]);
    expect(state.tokens[0]).toMatchObject({ hp: 6, name: 'Lia la Brave', x: 2 });
    expect(deletes()).toHaveLength(1);
  });

  it('does nothing on a player’s page', async () => {
    session.role = 'player';
    await rows.applyPlayerTokenRows([row(1, { hp: 1 })]);
    expect(backend.calls).toEqual([]);
  });
});
