import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** What the fake backend received, and the error it answers per table. */
const backend = vi.hoisted(() => ({
  writes: [] as { table: string; row: Record<string, unknown> }[],
  errors: {} as Record<string, unknown>,
  /** Holds every answer until released, to see saves overlap. */
  gate: null as Promise<void> | null,
}));

vi.mock('./backend', () => {
  const answer = async (table: string, row: Record<string, unknown>) => {
    backend.writes.push({ table, row });
    if (backend.gate) await backend.gate;
    return { error: backend.errors[table] ?? null };
  };
  return {
    backendClient: {
      from: (table: string) => ({
        upsert: (row: Record<string, unknown>) => answer(table, row),
        update: (row: Record<string, unknown>) => ({ eq: () => answer(table, row) }),
      }),
    },
  };
});

type Saves = typeof import('./gmSaves');
let saves: Saves;
const sent: { event: string; payload: Record<string, unknown> }[] = [];
const lines: string[] = [];

function table(extra: Record<string, unknown> = {}, tokens: Record<string, unknown>[] = []): string {
  return JSON.stringify({ scene: 's1', scenes: [{ id: 's1', name: 'Port' }, { id: 's2', name: 'Cave' }], tokens, ...extra });
}

const MISSING_SECRETS_HINT = 'La base n’est pas à jour : lance le script <b>supabase/migration-002.sql</b> dans Supabase.';

const statusLine = () => document.getElementById('syncState')!;

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  backend.writes.length = 0;
  backend.errors = {};
  backend.gate = null;
  sent.length = 0;
  lines.length = 0;
  localStorage.clear();
  document.body.innerHTML = '<div id="syncState" class="sync"></div>';
  const { provideRoutine } = await import('../core/routines');
  provideRoutine('broadcast', (event: string, payload: unknown) => void sent.push({ event, payload: payload as Record<string, unknown> }));
  provideRoutine('showSystemLine', (html: string) => void lines.push(html));
  const { session } = await import('../core/session');
  Object.assign(session, { role: 'gm', currentCampaign: { id: 'c1', name: 'Étéla', gm: 'u-gm' } });
  saves = await import('./gmSaves');
});

afterEach(() => {
  vi.useRealTimers();
});

/** The live table of the game master's page, changed through the one write path and saved as the page saves it. */
async function liveTable(tokens: Record<string, unknown>[]) {
  const { writableTable, replaceTable } = await import('../core/state');
  const { changeTable, onTableChange } = await import('../core/table-changes');
  const { normalizeTable } = await import('../model/normalize');
  const { keepChangeRecord } = await import('./publicationStream');
  const { doSave } = await import('./save-entry');
  const { provideRoutine } = await import('../core/routines');
  replaceTable(writableTable, normalizeTable(JSON.parse(table({ walls: [], round: 0 }, tokens))));
  onTableChange(keepChangeRecord);
  provideRoutine('publishChanges', saves.publishChanges);
  provideRoutine('persistOnline', saves.persistOnline);
  provideRoutine('doSave', doSave);
  return { table: writableTable, changeTable, save: doSave };
}

const projectionOf = (message: { payload: Record<string, unknown> }) => JSON.parse(message.payload.s as string) as Record<string, unknown>;

describe('a change of the game master', () => {
  it('is published at once, then the last of a burst 180 ms after the previous publication, and saved 5 s after the last', async () => {
    const live = await liveTable([{ id: 1, name: 'Orc', x: 0, y: 0 }]);
    live.changeTable({ order: true }, (t) => void (t.round = 1));
    expect(sent.map((message) => [message.event, message.payload.n])).toEqual([['state', 1]]);
    expect(projectionOf(sent[0]).round).toBe(1);
    await vi.advanceTimersByTimeAsync(50);
    live.changeTable({ order: true }, (t) => void (t.round = 2));
    await vi.advanceTimersByTimeAsync(50);
    live.changeTable({ order: true, tokens: [1] }, (t) => {
      t.round = 3;
      t.tokens[0]!.x = 4;
    });
    expect(statusLine().textContent).toBe('Enregistrement…');
    expect(statusLine().className).toBe('sync wait');
    expect(JSON.parse(localStorage.getItem('tb-camp-c1')!)).toMatchObject({ round: 3 });

    await vi.advanceTimersByTimeAsync(79);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.map((message) => [message.event, message.payload.n])).toEqual([['state', 1], ['delta', 2]]);
    expect(sent[1].payload.e).toBe(sent[0].payload.e);
    expect(projectionOf(sent[1])).toEqual({ sc: 's1', t: [expect.objectContaining({ id: 1, x: 4 })], k: { round: 3 } });
    expect(sent[1].payload.away).toEqual([]);

    // Now 180 ms after the first change, 80 ms after the third.
    await vi.advanceTimersByTimeAsync(5_000 - 80 - 1);
    expect(backend.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.writes.map((write) => write.table).sort()).toEqual(['campaign_secrets', 'campaigns']);
    const secret = backend.writes.find((write) => write.table === 'campaign_secrets')!.row;
    expect(secret).toMatchObject({ campaign: 'c1', state: { round: 3 } });
    expect(secret.updated_at).toBe(backend.writes.find((write) => write.table === 'campaigns')!.row.updated_at);
    // The stored projection says which publication it holds, for a page that reads it.
    expect(backend.writes.find((write) => write.table === 'campaigns')!.row.state).toMatchObject({ round: 3, publication: { e: sent[0].payload.e, n: 2 } });
    expect(statusLine().textContent).toBe('Partie enregistrée');
    expect(statusLine().className).toBe('sync ok');
  });

  it('leaves before the game master’s own views follow it, once, with the unsaved gestures before it and a view’s own change after it', async () => {
    const live = await liveTable([{ id: 1, name: 'Orc', x: 0, y: 0 }]);
    live.changeTable({ order: true }, (t) => void (t.round = 1));
    await vi.advanceTimersByTimeAsync(1_000);
    const { onTableChange } = await import('../core/table-changes');
    const heard: string[][] = [];
    onTableChange((change) => {
      heard.push(sent.map((message) => message.event));
      // A view that answers a move with a change of its own, saved in turn.
      if (change.tokens !== undefined && live.table.tokens[0]!.x === 3 && live.table.round === 1) live.changeTable({ order: true }, (t) => void (t.round = 2));
    });
    live.changeTable({ tokens: [1] }, (t) => void (t.tokens[0]!.y = 2), { save: false });
    live.changeTable({ tokens: [1] }, (t) => void (t.tokens[0]!.x = 3));
    expect(heard.slice(1)).toEqual([['state', 'delta'], ['state', 'delta']]);
    expect(projectionOf(sent[1])).toEqual({ sc: 's1', t: [expect.objectContaining({ id: 1, x: 3, y: 2 })] });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(sent.map((message) => message.event)).toEqual(['state', 'delta', 'delta']);
    expect(projectionOf(sent[2]).k).toEqual({ round: 2 });
    // Every save that followed a change published ahead is spent: one written by hand still publishes.
    await vi.advanceTimersByTimeAsync(0);
    live.table.walls = [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }];
    live.save();
    expect(sent.map((message) => message.event)).toEqual(['state', 'delta', 'delta', 'delta']);
  });

  it.each([
    ['a path that publishes a change ahead and never saves it', async () => saves.publishChanges({ order: true, origin: 'local' })],
    [
      'a view that fails before the save of a change published ahead',
      async () => {
        const { changeTable, onTableChange } = await import('../core/table-changes');
        onTableChange((change) => {
          if (change.lights) throw new Error('view failed');
        });
        expect(() => changeTable({ lights: true })).toThrow('view failed');
      },
    ],
  ])('after %s, a later save still publishes its own change', async (_, strayPublication) => {
    const live = await liveTable([{ id: 1, name: 'Orc' }]);
    live.changeTable({ order: true }, (t) => void (t.round = 1));
    await vi.advanceTimersByTimeAsync(1_000);
    await strayPublication();
    await vi.advanceTimersByTimeAsync(1_000);
    const before = sent.length;
    live.table.walls = [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }];
    live.save();
    expect(sent.slice(before).map((message) => message.event)).toEqual(['delta']);
    expect(projectionOf(sent.at(-1)!).k).toEqual({ walls: [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }] });
  });

  it('that players cannot see publishes nothing', async () => {
    const live = await liveTable([{ id: 1, name: 'Orc' }, { id: 2, name: 'Espion', hidden: true }]);
    live.changeTable({ tokens: [1] }, (t) => void (t.tokens[0]!.x = 1));
    await vi.advanceTimersByTimeAsync(1_000);
    live.changeTable({ tokens: [2] }, (t) => void (t.tokens[1]!.x = 1));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(sent.map((message) => message.event)).toEqual(['state']);
  });

  it('written by hand and saved without a change record may have changed anything, even after an unsaved change', async () => {
    const live = await liveTable([{ id: 1, name: 'Orc' }]);
    live.save();
    await vi.advanceTimersByTimeAsync(1_000);
    live.changeTable({ tokens: [1] }, (t) => void (t.tokens[0]!.x = 2), { origin: 'remote' });
    await vi.advanceTimersByTimeAsync(0);
    live.table.walls = [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }];
    live.save();
    expect(sent.map((message) => message.event)).toEqual(['state', 'delta']);
    expect(projectionOf(sent[1]).k).toEqual({ walls: [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }] });
  });

  it('on a table too large for the channel reaches players without the database once they hold it', async () => {
    const name = 'x'.repeat(saves.STATE_BROADCAST_LIMIT);
    const live = await liveTable([{ id: 1, name }, { id: 2, name: 'Orc' }]);
    live.save();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.map((message) => message.event)).toEqual(['refetch']);
    expect(backend.writes.length).toBe(2);
    backend.writes.length = 0;
    await vi.advanceTimersByTimeAsync(1_000);
    live.changeTable({ tokens: [2] }, (t) => void (t.tokens[1]!.x = 3));
    expect(sent.map((message) => message.event)).toEqual(['refetch', 'delta']);
    expect((sent[1].payload.s as string).length).toBeLessThan(200);
    expect(backend.writes).toEqual([]);
  });
  it('of a player neither publishes nor saves', async () => {
    const { session } = await import('../core/session');
    session.role = 'player';
    saves.persistOnline(table());
    await vi.advanceTimersByTimeAsync(6_000);
    expect([sent, backend.writes, statusLine().textContent]).toEqual([[], [], '']);
  });
});

describe('a save', () => {
  it.each([
    ['nothing changed', table(), []],
    ['only a hidden token changed', table({}, [{ id: 9, name: 'Espion', hidden: true }]), ['campaign_secrets']],
    ['the projection changed', table({}, [{ id: 9, name: 'Espion' }]), ['campaign_secrets', 'campaigns']],
  ])('after %s writes only what differs', async (_case, next, tables) => {
    saves.setPendingState(table());
    await saves.saveCampaignState();
    backend.writes.length = 0;
    saves.setPendingState(next);
    await saves.saveCampaignState();
    expect(backend.writes.map((write) => write.table).sort()).toEqual(tables);
    expect(statusLine().textContent).toBe('Partie enregistrée');
  });

  it.each([
    ['a missing secrets table', { campaign_secrets: { message: 'relation "public.campaign_secrets" does not exist' } }, [MISSING_SECRETS_HINT]],
    ['a refused row', { campaigns: { message: 'permission denied' } }, []],
  ])('failing on %s shows the error and sends both parts again next time', async (_case, errors, hint) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.errors = errors;
    saves.setPendingState(table());
    await saves.saveCampaignState();
    expect(statusLine().textContent).toBe('Erreur d’enregistrement');
    expect(statusLine().className).toBe('sync err');
    expect(lines).toEqual(hint);

    backend.errors = {};
    backend.writes.length = 0;
    await saves.saveCampaignState();
    expect(backend.writes.map((write) => write.table).sort()).toEqual(['campaign_secrets', 'campaigns']);
    expect(statusLine().textContent).toBe('Partie enregistrée');
  });

  it('that fails is tried again, later and later, until the backend takes it; only its answer says saved', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.errors = { campaigns: { message: 'Failed to fetch' } };
    saves.setPendingState(table());
    await saves.saveCampaignState();
    const attempts = () => backend.writes.filter((write) => write.table === 'campaigns').length;
    const times: number[] = [];
    const start = Date.now();
    for (let step = 0; step < 16; step++) {
      const before = attempts();
      await vi.advanceTimersByTimeAsync(500);
      if (attempts() > before) times.push(Date.now() - start);
    }
    expect(times).toEqual([1_000, 3_000, 7_000]);
    expect(statusLine().textContent).toBe('Erreur d’enregistrement');
    backend.errors = {};
    await vi.advanceTimersByTimeAsync(8_000);
    expect(statusLine().textContent).toBe('Partie enregistrée');
    const written = attempts();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(attempts()).toBe(written);
  });

  it('that lands after a newer change does not say saved', async () => {
    let release!: () => void;
    backend.gate = new Promise((resolve) => (release = resolve));
    saves.setPendingState(table({ round: 1 }));
    const first = saves.saveCampaignState();
    saves.persistOnline(table({ round: 2 }));
    release();
    await first;
    expect(statusLine().textContent).toBe('Enregistrement…');
  });

  it('asked while another is written runs after it, so the newer table lands last', async () => {
    let release!: () => void;
    backend.gate = new Promise((resolve) => (release = resolve));
    saves.setPendingState(table({ round: 1 }));
    const first = saves.saveCampaignState();
    saves.setPendingState(table({ round: 2 }));
    const second = saves.saveCampaignState();
    expect(backend.writes).toHaveLength(2);
    release();
    await Promise.all([first, second]);
    const secrets = backend.writes.filter((write) => write.table === 'campaign_secrets');
    expect(secrets.map((write) => (write.row.state as { round: number }).round)).toEqual([1, 2]);
  });

  it('before any table is pending writes nothing', async () => {
    await saves.saveCampaignState();
    expect([backend.writes, statusLine().textContent]).toEqual([[], '']);
  });
});

describe('a publication', () => {
  /** A table whose party projection is exactly `length` characters long. */
  function tableOfProjection(length: number): string {
    const probe = (pad: string) => JSON.stringify({ scene: 's1', scenes: [{ id: 's1', name: pad }] });
    const size = (pad: string) => JSON.stringify(projection.publicState(JSON.parse(probe(pad)))).length;
    const pad = 'x'.repeat(length - size(''));
    expect(size(pad)).toBe(length);
    return probe(pad);
  }

  let projection: typeof import('./projection');
  beforeEach(async () => {
    projection = await import('./projection');
  });

  it.each([
    [220_000, 'state'],
    [220_001, 'refetch'],
  ])('of %i characters goes out as "%s"', async (length, event) => {
    saves.setPendingState(tableOfProjection(length));
    saves.publishState();
    await vi.runAllTimersAsync();
    expect(sent.map((message) => message.event)).toEqual([event]);
    // An oversized projection is in the database before players are told to read it.
    expect(backend.writes.length > 0).toBe(event === 'refetch');
  });

  it('says up to which number each player’s edits are in the table, to everyone it goes to', async () => {
    const { freshCopies } = await import('./merge');
    freshCopies('u1', [{ id: 1, edits: [{ p: ['hp'], v: 3, n: 42 }] }]);
    saves.setPendingState(table({ solo: { u2: 's2' } }));
    saves.publishState();
    expect(sent.map((message) => [message.event, message.payload.taken])).toEqual([
      ['state', { u1: 42 }],
      ['stateFor', { u1: 42 }],
    ]);
  });

  it('sends each other scene to the players alone there, and ignores a deleted solo scene', () => {
    saves.setPendingState(table({ solo: { u1: 's2', u2: 's2', u3: 'gone', u4: 's1' } }, [{ id: 1, name: 'Orc' }]));
    saves.publishState();
    expect(sent.map((message) => message.event)).toEqual(['state', 'stateFor']);
    expect(sent[0].payload.away).toEqual(['u1', 'u2']);
    expect(sent[1].payload.u).toEqual(['u1', 'u2']);
    expect(JSON.parse(sent[1].payload.s as string).scene).toBe('s2');
  });
});

describe('a republication without a change', () => {
  it('answers a burst of arrivals at once, then at most once per 180 ms, with the live table', async () => {
    const { writableTable: state } = await import('../core/state');
    state.round = 4;
    saves.republishState();
    expect(sent.map((message) => message.event)).toEqual(['state']);
    expect(JSON.parse(sent[0].payload.s as string).round).toBe(4);
    for (let i = 0; i < 5; i++) {
      await vi.advanceTimersByTimeAsync(20);
      saves.republishState();
    }
    state.round = 5;
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(80);
    expect(sent).toHaveLength(2);
    expect(JSON.parse(sent[1].payload.s as string).round).toBe(5);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(sent).toHaveLength(2);
  });

  it('sends the changes not published yet, then the whole table under the same number', async () => {
    const live = await liveTable([{ id: 1, name: 'Orc' }]);
    live.save();
    await vi.advanceTimersByTimeAsync(1_000);
    live.changeTable({ tokens: [1] }, (t) => void (t.tokens[0]!.x = 7));
    await vi.advanceTimersByTimeAsync(100);
    live.changeTable({ tokens: [1] }, (t) => void (t.tokens[0]!.x = 8));
    saves.republishState();
    expect(sent.map((message) => [message.event, message.payload.n])).toEqual([['state', 1], ['delta', 2], ['delta', 3], ['state', 3]]);
    expect((projectionOf(sent[3]).tokens as { x: number }[])[0].x).toBe(8);
  });
});

describe('the local copy of the table', () => {
  it('gives up other campaigns’ copies when the storage is full, and is written', () => {
    localStorage.setItem('tb-camp-old', 'x'.repeat(10));
    localStorage.setItem('tb-state-v4', 'kept');
    const realSet = localStorage.setItem.bind(localStorage);
    const write = vi.spyOn(localStorage, 'setItem').mockImplementation((key: string, value: string) => {
      if (key === 'tb-camp-c1' && localStorage.getItem('tb-camp-old') !== null) throw new DOMException('full', 'QuotaExceededError');
      realSet(key, value);
    });
    saves.persistOnline(table({ round: 9 }));
    expect(localStorage.getItem('tb-camp-old')).toBeNull();
    expect(localStorage.getItem('tb-state-v4')).toBe('kept');
    expect(localStorage.getItem('tb-camp-c1')).toBe(table({ round: 9 }));
    write.mockRestore();
  });
});

describe('awayPlayers', () => {
  it.each([
    ['none without a solo map', {}, {}],
    ['a player alone in another scene', { solo: { u1: 's2' } }, { u1: 's2' }],
    ['not one in the party’s scene', { solo: { u1: 's1' } }, {}],
    ['the party’s scene before the displayed one', { partyScene: 's2', solo: { u1: 's2', u2: 's1' } }, { u2: 's1' }],
    ['not one whose scene was deleted', { solo: { u1: 'gone', u2: 7 } }, {}],
  ])('%s', (_case, extra, expected) => {
    expect(Object.fromEntries(saves.awayPlayers(JSON.parse(table(extra))))).toEqual(expected);
  });
});
