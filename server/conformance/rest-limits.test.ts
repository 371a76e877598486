import { rmSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY, newClient, newTable, newUser, sleep, type Table } from './clients';
import { freePort, serverFolder, startServer, stopServer, type RunningServer } from './server-process';

let t: Table;
beforeAll(async () => {
  t = await newTable();
});

// From campaigns: `members(campaigns(members(…)))`, `levels` embedded tables deep.
function chain(levels: number): string {
  let select = levels % 2 === 0 ? 'id' : 'user_id';
  for (let level = levels; level >= 1; --level) select = `${level % 2 === 1 ? 'members' : 'campaigns'}(${select})`;
  return select;
}

describe('select lists', () => {
  it('embed four tables deep, and refuse a fifth level or a list too long with a 400', async () => {
    const fine = await t.player.client.from('campaigns').select(`id,${chain(4)}`).eq('id', t.campaign);
    expect(fine.error).toBeNull();
    expect(fine.data).toHaveLength(1);

    const deep = await t.player.client.from('campaigns').select(`id,${chain(5)}`);
    expect(deep.error?.code).toBe('PGRST100');
    expect(deep.error?.message).toMatch(/nested too deep/);
    expect(deep.status).toBe(400);

    const wide = await t.player.client.from('campaigns').select(Array(1500).fill('id').join(','));
    expect(wide.status).toBe(400);
    expect(wide.error?.message).toMatch(/too long/);

    // 3,000 levels are refused at once, not after minutes under the lock.
    const started = Date.now();
    const hostile = await t.anon.from('members').select('campaigns('.repeat(3000) + 'id' + ')'.repeat(3000));
    expect(hostile.status).toBe(400);
    expect(Date.now() - started).toBeLessThan(1000);
  });
});

describe('upserts', () => {
  it('name only the key as their conflict target', async () => {
    const res = await t.gm.client.from('campaigns').upsert({ name: 'x', invite: t.invite }, { onConflict: 'invite' });
    expect(res.status).toBe(400);
    expect(res.error?.code).toBe('42P10');
    const key = await t.player.client.from('player_tokens')
      .upsert({ campaign: t.campaign, token_id: 300, data: {} }, { onConflict: 'token_id,campaign' });
    expect(key.error).toBeNull();
  });

  it('answer a row the caller cannot read exactly like a refused insert', async () => {
    const existing = { campaign: t.campaign, token_id: 300, data: { x: 1 } };
    const missing = { campaign: t.campaign, token_id: 301, data: { x: 1 } };
    for (const options of [{}, { ignoreDuplicates: true }]) {
      const hidden = await t.outsider.client.from('player_tokens').upsert(existing, options);
      const absent = await t.outsider.client.from('player_tokens').upsert(missing, options);
      expect(hidden.status).toBe(403);
      expect([absent.status, absent.error]).toEqual([hidden.status, hidden.error]);
    }
    // A plain insert of a taken key tells an outsider nothing more.
    const secret = await t.gm.client.from('campaign_secrets').upsert({ campaign: t.campaign, state: {} });
    expect(secret.error).toBeNull();
    const taken = await t.player.client.from('campaign_secrets').insert({ campaign: t.campaign, state: {} });
    expect(taken.error?.code).toBe('42501');
  });
});

describe('timestamps from the client', () => {
  it('are stored in the fixed form; other text is refused with 22007, impossible dates with 22008', async () => {
    const ok = await t.gm.client.from('campaigns').update({ updated_at: '2026-12-17T05:24:02.5+02:00' })
      .eq('id', t.campaign).select('updated_at').single();
    expect(ok.data?.updated_at).toBe('2026-12-17T03:24:02.500Z');
    for (const [updated_at, code] of [['demain', '22007'], [12, '22007'], ['2026-12-17T03:24:02Z; DROP', '22007'],
      ['2026-02-30T00:00:00Z', '22008']]) {
      const bad = await t.gm.client.from('campaigns').update({ updated_at }).eq('id', t.campaign);
      expect(bad.status).toBe(400);
      expect(bad.error?.code).toBe(code);
    }
    const token = await t.player.client.from('player_tokens')
      .upsert({ campaign: t.campaign, token_id: 302, data: {}, updated_at: 'hier' });
    expect(token.error?.code).toBe('22007');
  });
});

// Servers of their own: the address limit would get in the way of the other files' joins, and the
// time limit is set tiny.
describe('on a server of its own', () => {
  const { root, dist, dataDir } = serverFolder('tb-limits-');
  let server: RunningServer | undefined;

  afterAll(async () => {
    if (server) await stopServer(server);
    rmSync(root, { recursive: true, force: true });
  });

  it('limits failed invitation codes per address, across accounts', async () => {
    server = await startServer(await freePort(), dataDir, dist);
    const gm = await newUser('Maître', server.url);
    const made = await gm.client.from('campaigns').insert({ name: 'Adresse' }).select('invite').single();
    const guessers = await Promise.all([1, 2, 3].map((i) => newUser(`Devin ${i}`, server!.url)));
    for (const guesser of guessers)
      for (let i = 0; i < 10; ++i) expect((await guesser.client.rpc('join_campaign', { code: `zz${i}` })).data).toBeNull();
    const late = await newUser('Tardif', server.url);
    const refused = await late.client.rpc('join_campaign', { code: made.data!.invite });
    expect(refused.status).toBe(429);
    await stopServer(server);
    server = undefined;
  });

  it('stops a request that runs past the time limit with a timeout error', async () => {
    server = await startServer(await freePort(), dataDir, dist);
    const gm = await newUser('Conteur', server.url);
    const { data: camp } = await gm.client.from('campaigns').insert({ name: 'Lente' }).select('id').single();
    const lines = Array.from({ length: 500 }, (_, i) => ({ campaign: camp!.id, data: { i } }));
    for (let i = 0; i < 10; ++i) expect((await gm.client.from('messages').insert(lines)).error).toBeNull();
    await stopServer(server);

    server = await startServer(await freePort(), dataDir, dist, ['--query-time-limit', '5']);
    const client = newClient(server.url);
    const session = await client.auth.signInWithPassword({ email: gm.email, password: 'secret12' });
    expect(session.error).toBeNull();
    const heavy = await client.from('messages').select('id,campaigns(id,members(user_id,campaigns(id,members(user_id))))');
    expect(heavy.error?.code).toBe('57014');
    expect(heavy.error?.message).toMatch(/timeout/);
    // The next request runs as usual.
    const light = await client.from('campaigns').select('name');
    expect(light.data).toEqual([{ name: 'Lente' }]);
    await stopServer(server);
    server = undefined;
  });

  it('runs reads beside each other and beside writes: four reads at the time limit hold up nobody', async () => {
    server = await startServer(await freePort(), dataDir, dist, ['--query-time-limit', '1500']);
    const gm = await newUser('Hôte', server.url);
    const { data: camp } = await gm.client.from('campaigns').insert({ name: 'Foule' }).select('id,invite').single();
    // Ten members make the nested embed below cost about 500,000 objects over 5,000 lines.
    await Promise.all(Array.from({ length: 10 }, async (_, i) => {
      const player = await newUser(`Joueur ${i}`, server!.url);
      await player.client.rpc('join_campaign', { code: camp!.invite });
    }));
    const lines = Array.from({ length: 500 }, (_, i) => ({ campaign: camp!.id, data: { i } }));
    for (let i = 0; i < 10; ++i) expect((await gm.client.from('messages').insert(lines)).error).toBeNull();

    // `then` sends the request: a query builder alone waits.
    const heavy = Array.from({ length: 4 }, () =>
      gm.client.from('messages').select('id,campaigns(id,members(user_id,campaigns(id,members(user_id))))').then((r) => r));
    await sleep(200);
    const timed = async (request: () => PromiseLike<{ status: number }>) => {
      const start = performance.now();
      const { status } = await request();
      return { status, ms: performance.now() - start };
    };
    const quick = [
      await timed(() => fetch(`${server!.url}/auth/v1/settings`, { headers: { apikey: KEY } })),
      await timed(() => gm.client.from('campaigns').select('id').eq('id', camp!.id)),
      await timed(() => gm.client.from('messages').insert({ campaign: camp!.id, data: { text: 'vite' } })),
      await timed(() => gm.client.from('members').select('user_id').eq('campaign', camp!.id)),
    ];
    expect(quick.map((q) => q.status)).toEqual([200, 200, 201, 200]);
    // Behind one lock they would wait for the four reads in turn, 6 s; the margin is for a loaded machine.
    expect(Math.max(...quick.map((q) => q.ms))).toBeLessThan(1000);
    // The time limit still stops each read on its reader.
    for (const res of await Promise.all(heavy)) expect(res.error?.code).toBe('57014');
  });
});
