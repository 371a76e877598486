import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { newClient, newTable, newUser, sleep, waitFor, type Table, type User } from './clients';

interface Received { event: string; payload: Record<string, unknown>; meta?: { sender?: string } }
interface Peer { chan: RealtimeChannel; got: Received[]; feed: Array<{ table: string; type: string; row: Record<string, unknown> }>; status: string[] }

const EVENTS = ['mv', 'state', 'hello', 'ping'];
let t: Table;
let player2: User;
const peers: Record<string, Peer> = {};

function open(client: SupabaseClient, campaign: string, config: Record<string, unknown>, presence: boolean): Peer {
  const peer: Peer = { got: [], feed: [], status: [], chan: client.channel(`camp:${campaign}`, { config }) };
  for (const event of EVENTS) peer.chan.on('broadcast', { event }, (m) => peer.got.push(m as unknown as Received));
  for (const [table, event] of [['player_tokens', '*'], ['messages', 'INSERT']] as const) {
    peer.chan.on('postgres_changes' as never, { event, schema: 'public', table, filter: `campaign=eq.${campaign}` } as never,
      (c: { table: string; eventType: string; new: Record<string, unknown> }) => peer.feed.push({ table: c.table, type: c.eventType, row: c.new }));
  }
  if (presence) peer.chan.on('presence', { event: 'sync' }, () => {});
  peer.chan.subscribe((s) => peer.status.push(s));
  return peer;
}

async function join(u: User, name: string): Promise<Peer> {
  const peer = open(u.client, t.campaign, { broadcast: { self: false }, presence: { key: u.id } }, true);
  await waitFor(() => (peer.status.includes('SUBSCRIBED') ? true : undefined));
  await peer.chan.track({ name, role: 'player' });
  peers[name] = peer;
  return peer;
}

const events = (p: Peer, event: string) => p.got.filter((g) => g.event === event);

beforeAll(async () => {
  t = await newTable();
  player2 = await newUser('Bryn');
  await player2.client.rpc('join_campaign', { code: t.invite });
  await t.gm.client.from('campaigns').update({ watch_key: 'watch-' + t.campaign }).eq('id', t.campaign);
  await join(t.gm, 'gm');
  await join(t.player, 'player');
  await join(player2, 'player2');
});

afterAll(async () => {
  for (const c of [t.gm.client, t.player.client, player2.client, t.outsider.client, t.anon]) await c.removeAllChannels();
});

describe('campaign channel', () => {
  it('syncs presence keyed by user id with the real role', async () => {
    const state = await waitFor(() => {
      const s = peers.gm.chan.presenceState() as Record<string, Array<{ name: string; role: string }>>;
      return Object.keys(s).length === 3 ? s : undefined;
    });
    expect(Object.keys(state).sort()).toEqual([t.gm.id, t.player.id, player2.id].sort());
    expect(state[t.gm.id][0].role).toBe('gm');
  });

  it('delivers broadcasts to the others only, stamped with the real sender', async () => {
    await peers.player.chan.send({ type: 'broadcast', event: 'mv', payload: { id: 1, x: 2, y: 3, sender: t.gm.id } });
    const atGm = await waitFor(() => events(peers.gm, 'mv')[0]);
    await waitFor(() => events(peers.player2, 'mv')[0]);
    expect(atGm.payload).toEqual({ id: 1, x: 2, y: 3, sender: t.gm.id });
    expect(atGm.meta?.sender).toBe(t.player.id);
    await sleep(150);
    expect(events(peers.player, 'mv')).toEqual([]);
  });

  it('acknowledges a broadcast when the join asked for it', async () => {
    const acker = await newUser('Cai');
    await acker.client.rpc('join_campaign', { code: t.invite });
    const peer = open(acker.client, t.campaign, { broadcast: { self: false, ack: true } }, false);
    await waitFor(() => (peer.status.includes('SUBSCRIBED') ? true : undefined));
    // Without the server's reply the client resolves 'timed out'.
    expect(await peer.chan.send({ type: 'broadcast', event: 'mv', payload: { id: 8, x: 0, y: 0 } }, { timeout: 2000 })).toBe('ok');
    expect((await waitFor(() => events(peers.gm, 'mv').find((m) => m.payload.id === 8))).meta?.sender).toBe(acker.id);
    await acker.client.removeChannel(peer.chan);
  });

  it('drops game-master events sent by a player', async () => {
    await peers.player.chan.send({ type: 'broadcast', event: 'state', payload: { s: '{}', away: [] } });
    await peers.gm.chan.send({ type: 'broadcast', event: 'ping', payload: { x: 1 } });
    await waitFor(() => events(peers.player2, 'ping')[0]);
    expect(events(peers.player2, 'state')).toEqual([]);
    await peers.gm.chan.send({ type: 'broadcast', event: 'state', payload: { s: '{}', away: [] } });
    expect((await waitFor(() => events(peers.player2, 'state')[0])).meta?.sender).toBe(t.gm.id);
  });

  it('drops game-master events sent by a player whatever the case of their names', async () => {
    // The client library binds "state" to "STATE" too.
    for (const event of ['STATE', 'State']) await peers.player.chan.send({ type: 'broadcast', event, payload: { s: '{"forged":2}', away: [] } });
    await peers.gm.chan.send({ type: 'broadcast', event: 'ping', payload: { x: 2 } });
    await waitFor(() => events(peers.player2, 'ping').find((m) => m.payload.x === 2));
    await sleep(150);
    expect(peers.player2.got.filter((m) => m.payload.s === '{"forged":2}')).toEqual([]);
    expect(peers.gm.got.filter((m) => m.payload.s === '{"forged":2}')).toEqual([]);
  });

  it('publishes a member’s event through send_campaign_event to everyone, with the sender written', async () => {
    const { error } = await t.player.client.rpc('send_campaign_event', { campaign_id: t.campaign, event: 'mv', payload: { id: 11, x: 1, y: 2, by: t.gm.id } });
    expect(error).toBeNull();
    for (const peer of [peers.gm, peers.player2, peers.player]) {
      const got = await waitFor(() => events(peer, 'mv').find((m) => m.payload.id === 11));
      expect(got.payload).toEqual({ id: 11, x: 1, y: 2, by: t.player.id });
      expect(got.meta?.sender).toBe(t.player.id);
    }
  });

  it('refuses through send_campaign_event strangers, forged names and oversized payloads', async () => {
    const send = async (client: SupabaseClient, event: string, payload: unknown) =>
      (await client.rpc('send_campaign_event', { campaign_id: t.campaign, event, payload })).error?.code;
    const cases: [string, Promise<string | undefined>, string][] = [
      ['a signed-in non-member', send(t.outsider.client, 'mv', { id: 12 }), '42501'],
      ['anon', send(t.anon, 'ping', { x: 12 }), '42501'],
      ['the game master’s event', send(t.player.client, 'state', { s: '{"forged":3}' }), '22023'],
      ['a forged name in capitals', send(t.player.client, 'STATE', { s: '{"forged":3}' }), '22023'],
      ['a payload that is no object', send(t.player.client, 'mv', [12]), '22023'],
      ['a payload above the cap', send(t.player.client, 'journal', { s: 'x'.repeat(250_001) }), '22001'],
    ];
    for (const [name, sent, code] of cases) expect(await sent, name).toBe(code);
    await sleep(150);
    expect(peers.player2.got.filter((m) => m.payload.s === '{"forged":3}' || m.payload.id === 12 || m.payload.x === 12)).toEqual([]);
  });

  it('sends one event over HTTP with httpSend, stamped, for members only', async () => {
    expect(await peers.player.chan.httpSend('mv', { id: 3, x: 4, y: 5 })).toEqual({ success: true });
    const atGm = await waitFor(() => events(peers.gm, 'mv').find((m) => m.payload.id === 3));
    expect(atGm.payload).toEqual({ id: 3, x: 4, y: 5 });
    expect(atGm.meta?.sender).toBe(t.player.id);
    await waitFor(() => events(peers.player2, 'mv').find((m) => m.payload.id === 3));
    // The refusals: a GM-only event from a player is dropped; outsiders and anon are turned away.
    expect(await peers.player.chan.httpSend('state', { s: '{"forged":1}', away: [] })).toEqual({ success: true });
    const outsider = t.outsider.client.channel(`camp:${t.campaign}`);
    await t.outsider.client.realtime.setAuth(t.outsider.token);
    await expect(outsider.httpSend('mv', { id: 4 })).rejects.toThrow(/not a member/);
    await expect(t.anon.channel(`camp:${t.campaign}`).httpSend('mv', { id: 4 })).rejects.toThrow(/token is required/);
    await sleep(150);
    expect(events(peers.player2, 'state').filter((m) => m.payload.s === '{"forged":1}')).toEqual([]);
    expect(events(peers.gm, 'mv').filter((m) => m.payload.id === 4)).toEqual([]);
  });

  it('feeds new rows only to those who may read them', async () => {
    await t.player.client.from('messages').insert({ campaign: t.campaign, data: { text: 'secret' }, to_users: [t.gm.id] });
    await t.player.client.from('messages').insert({ campaign: t.campaign, data: { text: 'public' } });
    await t.player.client.from('player_tokens').upsert({ campaign: t.campaign, token_id: 7, data: { hp: 1 } }, { onConflict: 'campaign,token_id' });
    const texts = (p: Peer) => p.feed.filter((f) => f.table === 'messages').map((f) => (f.row.data as { text: string }).text);
    await waitFor(() => (texts(peers.player2).includes('public') ? true : undefined));
    await waitFor(() => (peers.gm.feed.some((f) => f.table === 'player_tokens') ? true : undefined));
    await sleep(150);
    expect(texts(peers.gm)).toEqual(['secret', 'public']);
    expect(texts(peers.player)).toEqual(['secret', 'public']);
    expect(texts(peers.player2)).toEqual(['public']);
    expect(peers.gm.feed.find((f) => f.table === 'player_tokens')!.row).toMatchObject({ token_id: 7, owner: t.player.id, data: { hp: 1 } });
    expect(peers.player2.feed.filter((f) => f.table === 'player_tokens')).toEqual([]);
  });

  it('lets a spectator watch the marked events only, and refuses outsiders', async () => {
    const watcher = open(newClient(), t.campaign, { broadcast: { self: false, watch_key: 'watch-' + t.campaign } }, false);
    await waitFor(() => (watcher.status.includes('SUBSCRIBED') ? true : undefined));
    const intruder = open(t.outsider.client, t.campaign, { broadcast: { self: false }, presence: { key: t.outsider.id } }, true);
    const wrongKey = open(t.anon, t.campaign, { broadcast: { self: false, watch_key: 'nope' } }, false);
    await waitFor(() => (intruder.status.includes('CHANNEL_ERROR') && wrongKey.status.includes('CHANNEL_ERROR') ? true : undefined));
    await peers.player.chan.send({ type: 'broadcast', event: 'hello', payload: {} });
    await peers.player.chan.send({ type: 'broadcast', event: 'mv', payload: { id: 2, x: 0, y: 0 } });
    await waitFor(() => events(watcher, 'mv')[0]);
    await watcher.chan.send({ type: 'broadcast', event: 'ping', payload: { x: 9 } });
    await sleep(200);
    expect(events(watcher, 'hello')).toEqual([]);
    expect(events(peers.gm, 'ping').filter((p) => p.payload.x === 9)).toEqual([]);
  });

  it('cuts a removed member off the channel at once', async () => {
    await t.gm.client.from('members').delete().eq('campaign', t.campaign).eq('user_id', player2.id);
    await waitFor(() => (peers.player2.status.includes('CLOSED') ? true : undefined));
    const before = peers.player2.got.length;
    await peers.gm.chan.send({ type: 'broadcast', event: 'ping', payload: { x: 5 } });
    await waitFor(() => events(peers.player, 'ping').find((p) => p.payload.x === 5));
    expect(peers.player2.got.length).toBe(before);
    const left = await waitFor(() => {
      const s = peers.gm.chan.presenceState();
      return Object.keys(s).length === 2 ? s : undefined;
    });
    expect(Object.keys(left)).not.toContain(player2.id);
  });
});
