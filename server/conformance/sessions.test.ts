import { createHmac } from 'node:crypto';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { createClient, type RealtimeChannel, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import WebSocket from 'ws';
import { KEY, newClient, newTable, newUser, sleep, waitFor, type Table, type User } from './clients';
import { freePort, serverFolder, startServer, stopServer } from './server-process';

// Sessions as the channels and the account endpoints see them: sign-out, password change, token
// expiry and refresh, watch keys, metadata and the sign-in throttle.

interface Peer { chan: RealtimeChannel; got: Array<{ event: string; payload: Record<string, unknown> }>; status: string[] }

function open(client: SupabaseClient, campaign: string, broadcast: Record<string, unknown> = { self: false }): Peer {
  const peer: Peer = { got: [], status: [], chan: client.channel(`camp:${campaign}`, { config: { broadcast } }) };
  for (const event of ['mv', 'hello']) peer.chan.on('broadcast', { event }, (m) => peer.got.push(m as never));
  peer.chan.subscribe((s) => peer.status.push(s));
  return peer;
}

const subscribed = (p: Peer, times = 1) =>
  waitFor(() => (p.status.filter((s) => s === 'SUBSCRIBED').length >= times ? true : undefined), 15_000);
const saw = (p: Peer, status: string) => waitFor(() => (p.status.includes(status) ? true : undefined), 15_000);

// The same user's session, with its access token re-signed to expire in `seconds`.
function shortLived(accessToken: string, seconds: number): string {
  const secret = readFileSync(join(inject('dataDir'), 'signing-secret'));
  const [head, body] = accessToken.split('.');
  const claims = JSON.parse(Buffer.from(body, 'base64url').toString());
  claims.exp = Math.floor(Date.now() / 1000) + seconds;
  const payload = Buffer.from(JSON.stringify(claims)).toString('base64url');
  const mac = createHmac('sha256', secret).update(`${head}.${payload}`).digest('base64url');
  return `${head}.${payload}.${mac}`;
}

async function secondSession(u: User): Promise<{ client: SupabaseClient; token: string }> {
  const client = newClient();
  const { data, error } = await client.auth.signInWithPassword({ email: u.email, password: 'secret12' });
  if (error || !data.session) throw new Error(`sign-in failed: ${error?.message}`);
  await client.realtime.setAuth(data.session.access_token);
  return { client, token: data.session.access_token };
}

let t: Table;
let gm: Peer;
const clients: SupabaseClient[] = [];

async function gmSays(x: number): Promise<void> {
  await gm.chan.send({ type: 'broadcast', event: 'mv', payload: { x } });
}
const got = (p: Peer, x: number) => p.got.some((m) => m.payload.x === x);

beforeAll(async () => {
  t = await newTable();
  await t.gm.client.from('campaigns').update({ watch_key: 'watch-' + t.campaign }).eq('id', t.campaign);
  gm = open(t.gm.client, t.campaign);
  await subscribed(gm);
});

afterAll(async () => {
  for (const c of [t.gm.client, t.player.client, t.outsider.client, ...clients]) await c.removeAllChannels();
});

describe('channels follow their session', () => {
  it('ends the channel when its user signs out everywhere', async () => {
    const other = await secondSession(t.player);
    clients.push(other.client);
    const peer = open(other.client, t.campaign);
    await subscribed(peer);
    await gmSays(1);
    await waitFor(() => (got(peer, 1) ? true : undefined));
    const { error } = await t.player.client.auth.signOut({ scope: 'global' });
    expect(error).toBeNull();
    await saw(peer, 'CLOSED');
    await gmSays(2);
    await sleep(200);
    expect(got(peer, 2)).toBe(false);
  });

  it('keeps a channel whose token is refreshed, and lets one whose token expired rejoin once refreshed', async () => {
    const u = await newUser('Cael');
    clients.push(u.client);
    await u.client.rpc('join_campaign', { code: t.invite });
    const fresh = await secondSession(u);
    clients.push(fresh.client);
    const refreshed = await secondSession(u);
    clients.push(refreshed.client);
    await fresh.client.realtime.setAuth(shortLived(fresh.token, 2));
    await refreshed.client.realtime.setAuth(shortLived(refreshed.token, 2));
    const late = open(fresh.client, t.campaign);
    const onTime = open(refreshed.client, t.campaign);
    await subscribed(late);
    await subscribed(onTime);
    // The client sends its new token on the open channel (`access_token`).
    await refreshed.client.realtime.setAuth(refreshed.token);
    // Expired, then seen by the server's sweep (every 5 s): an error, so the client tries again.
    await saw(late, 'CHANNEL_ERROR');
    await late.chan.unsubscribe().catch(() => undefined);
    expect(onTime.status).toEqual(['SUBSCRIBED']);
    const again = open(fresh.client, t.campaign);
    await fresh.client.realtime.setAuth(fresh.token);
    await subscribed(again);
    await gmSays(3);
    await waitFor(() => (got(onTime, 3) && got(again, 3) ? true : undefined));
  }, 30_000);

  it('rejoins by itself after expiry once the page holds a fresh token', async () => {
    const u = await newUser('Dara');
    clients.push(u.client);
    await u.client.rpc('join_campaign', { code: t.invite });
    await u.client.realtime.setAuth(shortLived(u.token, 2));
    const peer = open(u.client, t.campaign);
    await subscribed(peer);
    await saw(peer, 'CHANNEL_ERROR');
    // A tab that slept past its expiry refreshes on waking: the channel comes back without a new subscribe.
    await u.client.realtime.setAuth(u.token);
    await subscribed(peer, 2);
    await gmSays(4);
    await waitFor(() => (got(peer, 4) ? true : undefined));
  }, 30_000);

  it('ends the other sessions, and their channels, when the password changes', async () => {
    const u = await newUser('Eryn');
    clients.push(u.client);
    await u.client.rpc('join_campaign', { code: t.invite });
    const other = await secondSession(u);
    clients.push(other.client);
    const peer = open(other.client, t.campaign);
    await subscribed(peer);
    const { error } = await u.client.auth.updateUser({ password: 'nouveau-secret' });
    expect(error).toBeNull();
    await saw(peer, 'CLOSED');
    const { error: refreshError } = await other.client.auth.refreshSession();
    expect(refreshError).not.toBeNull();
    const { data, error: stillIn } = await u.client.auth.getUser();
    expect(stillIn).toBeNull();
    expect(data.user?.id).toBe(u.id);
    const { error: signIn } = await newClient().auth.signInWithPassword({ email: u.email, password: 'nouveau-secret' });
    expect(signIn).toBeNull();
  });
});

describe('spectators', () => {
  it('stop receiving when the game master changes or removes the watch key', async () => {
    const { data: camp } = await t.gm.client.from('campaigns').insert({ name: 'Regard' }).select().single();
    await t.gm.client.from('campaigns').update({ watch_key: 'key-one-' + camp.id }).eq('id', camp.id);
    const gmHere = open(t.gm.client, camp.id);
    await subscribed(gmHere);
    const watchers = [0, 1].map(() => {
      const c = newClient();
      clients.push(c);
      return open(c, camp.id, { self: false, watch_key: 'key-one-' + camp.id });
    });
    for (const w of watchers) await subscribed(w);
    await gmHere.chan.send({ type: 'broadcast', event: 'mv', payload: { x: 10 } });
    await waitFor(() => (watchers.every((w) => got(w, 10)) ? true : undefined));
    // The same key written again keeps them; another key ends them.
    await t.gm.client.from('campaigns').update({ watch_key: 'key-one-' + camp.id }).eq('id', camp.id);
    await sleep(200);
    expect(watchers[0].status).toEqual(['SUBSCRIBED']);
    await t.gm.client.from('campaigns').update({ watch_key: 'key-two-' + camp.id }).eq('id', camp.id);
    await saw(watchers[0], 'CLOSED');
    await saw(watchers[1], 'CLOSED');
    const next = open(clients[clients.length - 1], camp.id, { self: false, watch_key: 'key-two-' + camp.id });
    await subscribed(next);
    await t.gm.client.from('campaigns').update({ watch_key: null }).eq('id', camp.id);
    await saw(next, 'CLOSED');
    await gmHere.chan.send({ type: 'broadcast', event: 'mv', payload: { x: 11 } });
    await sleep(200);
    expect(watchers.some((w) => got(w, 11)) || got(next, 11)).toBe(false);
  });

  it('watch with the key from a browser signed in with an account that is not a member', async () => {
    const watcher = open(t.outsider.client, t.campaign, { self: false, watch_key: 'watch-' + t.campaign });
    await subscribed(watcher);
    await gmSays(20);
    await waitFor(() => (got(watcher, 20) ? true : undefined));
    // Watching gives no voice.
    await watcher.chan.send({ type: 'broadcast', event: 'hello', payload: { x: 21 } });
    const wrong = open(newClient(), t.campaign, { self: false, watch_key: 'nope' });
    await saw(wrong, 'CHANNEL_ERROR');
    await sleep(200);
    expect(gm.got.some((m) => m.payload.x === 21)).toBe(false);
    await t.outsider.client.removeChannel(watcher.chan);
  });
});

describe('frames above the size cap', () => {
  it('are refused with an error reply on the game master\'s socket, which stays open', async () => {
    const other = await secondSession(t.gm);
    clients.push(other.client);
    const peer = open(other.client, t.campaign, { self: false, ack: true });
    await subscribed(peer);
    const status = await peer.chan.send({ type: 'broadcast', event: 'mv', payload: { blob: 'x'.repeat(17 * 1024 * 1024) } });
    expect(status).toBe('error');
    expect(other.client.realtime.isConnected()).toBe(true);
    expect(await peer.chan.send({ type: 'broadcast', event: 'mv', payload: { x: 30 } })).toBe('ok');
    await waitFor(() => (got(gm, 30) ? true : undefined));
    expect(peer.status).toEqual(['SUBSCRIBED']);
  }, 30_000);
});

describe('account data', () => {
  it('refuses sign-up metadata above 4 KB and stores what updateUser sends', async () => {
    const c = newClient();
    const email = `meta${Date.now()}@example.test`;
    const big = await c.auth.signUp({ email, password: 'secret12', options: { data: { bio: 'x'.repeat(5000) } } });
    expect(big.error?.status).toBe(422);
    const u = await newUser('Fenn');
    const { data, error } = await u.client.auth.updateUser({ data: { color: 'rouge' } });
    expect(error).toBeNull();
    expect(data.user?.user_metadata).toMatchObject({ name: 'Fenn', color: 'rouge' });
    const read = await u.client.auth.getUser();
    expect(read.data.user?.user_metadata).toMatchObject({ name: 'Fenn', color: 'rouge' });
    const removed = await u.client.auth.updateUser({ data: { color: null } });
    expect(removed.data.user?.user_metadata).toEqual({ name: 'Fenn' });
    const tooBig = await u.client.auth.updateUser({ data: { bio: 'x'.repeat(5000) } });
    expect(tooBig.error?.status).toBe(422);
  });
});

describe('sign-in throttle', () => {
  // On a server of its own: the throttle counts per address, and every test here comes from loopback.
  let base = '';
  let stop: () => Promise<void> = async () => {};
  beforeAll(async () => {
    const { root, dist, dataDir } = serverFolder('tb-throttle-');
    const server = await startServer(await freePort(), dataDir, dist);
    base = server.url;
    stop = async () => {
      await stopServer(server);
      rmSync(root, { recursive: true, force: true });
    };
  });
  afterAll(() => stop());

  const client = () => createClient(base, KEY, { auth: { persistSession: false, autoRefreshToken: false }, realtime: { transport: WebSocket as never } });

  it('hashes off the shared lock: small requests stay quick during parallel sign-ins', async () => {
    const c = client();
    const emails = Array.from({ length: 8 }, (_, i) => `para-${i}@example.test`);
    for (const email of emails) await c.auth.signUp({ email, password: 'secret12' });
    const signIns = Promise.all(emails.map((email) => client().auth.signInWithPassword({ email, password: 'secret12' })));
    const waits: number[] = [];
    for (let i = 0; i < 10; i++) {
      const start = performance.now();
      await fetch(`${base}/auth/v1/settings`, { headers: { apikey: KEY } });
      waits.push(performance.now() - start);
    }
    const results = await signIns;
    expect(results.every((r) => r.error === null)).toBe(true);
    expect(Math.max(...waits)).toBeLessThan(250);
  });

  it('answers 429 with a retry delay after repeated failures for one e-mail, then for one address', async () => {
    const c = client();
    const { error } = await c.auth.signUp({ email: 'cible@example.test', password: 'secret12' });
    expect(error).toBeNull();
    const statuses: number[] = [];
    for (let i = 0; i < 11; i++) {
      const r = await c.auth.signInWithPassword({ email: 'cible@example.test', password: `faux-${i}` });
      statuses.push(r.error?.status ?? 200);
    }
    expect(statuses.slice(0, 10).every((s) => s === 400)).toBe(true);
    expect(statuses[10]).toBe(429);
    // Even the right password waits now.
    const right = await c.auth.signInWithPassword({ email: 'cible@example.test', password: 'secret12' });
    expect(right.error?.status).toBe(429);
    expect(right.error?.message).toMatch(/\d+ seconds/);
    const res = await fetch(`${base}/auth/v1/token?grant_type=password`, {
      method: 'POST', headers: { apikey: KEY, 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: 'cible@example.test', password: 'secret12' }),
    });
    expect(res.status).toBe(429);
    expect(Number(res.headers.get('retry-after'))).toBeGreaterThan(0);
    expect(await res.json()).toMatchObject({ error_code: 'over_request_rate_limit' });

    let throttled = 0;
    for (let i = 0; i < 30 && !throttled; i++) {
      const r = await c.auth.signInWithPassword({ email: `autre-${i}@example.test`, password: 'faux-faux' });
      if (r.error?.status === 429) throttled = i + 1;
    }
    expect(throttled).toBeGreaterThan(0);
  });
});
