import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { KEY, newClient, newTable, sleep, url, waitFor, type Table } from './clients';

// What one client can make the channels hold or repeat for everyone: feed bindings, presence, batches
// of HTTP broadcasts. Each is refused beyond its cap, at once, and the socket or server goes on.

let t: Table;
const sockets: WebSocket[] = [];

beforeAll(async () => {
  t = await newTable();
});

afterAll(() => {
  for (const ws of sockets) ws.close();
});

// A raw socket that keeps every text frame, for frames the real client would never send.
async function rawSocket(): Promise<{ ws: WebSocket; frames: unknown[][] }> {
  const ws = new WebSocket(`${url().replace('http', 'ws')}/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`);
  sockets.push(ws);
  const frames: unknown[][] = [];
  ws.on('message', (data, binary) => {
    if (!binary) frames.push(JSON.parse(data.toString()));
  });
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return { ws, frames };
}

let ref = 0;
// Sends a push and resolves with its reply's payload.
async function push(s: { ws: WebSocket; frames: unknown[][] }, topic: string, event: string, payload: unknown) {
  const r = String(++ref);
  s.ws.send(JSON.stringify([r, r, topic, event, payload]));
  const reply = await waitFor(() => s.frames.find((f) => f[1] === r && f[3] === 'phx_reply'), 10_000);
  return reply[4] as { status: string; response: { reason?: string } };
}

const binding = (campaign: string) => ({ event: 'INSERT', schema: 'public', table: 'messages', filter: `campaign=eq.${campaign}` });
const joinPayload = (campaign: string, bindings: number, token: string) =>
  ({ config: { broadcast: { self: false }, presence: { key: '', enabled: false }, postgres_changes: Array(bindings).fill(binding(campaign)) }, access_token: token });

describe('channel limits', () => {
  it('refuses a join with 100,000 feed bindings, and bindings past the socket cap', async () => {
    const s = await rawSocket();
    const flood = await push(s, `realtime:camp:${t.campaign}`, 'phx_join', joinPayload(t.campaign, 100_000, t.gm.token));
    expect(flood.status).toBe('error');
    expect(flood.response.reason).toMatch(/at most 16 per join/);

    // Four channels of 16 fill the socket; a fifth binding is refused, a join without one still works.
    const { data: more } = await t.gm.client.from('campaigns').insert([1, 2, 3, 4].map((i) => ({ name: `Autre ${i}` }))).select('id');
    const campaigns = [t.campaign, ...more!.slice(0, 3).map((c) => c.id as string)];
    for (const c of campaigns) expect((await push(s, `realtime:camp:${c}`, 'phx_join', joinPayload(c, 16, t.gm.token))).status).toBe('ok');
    const fifth = more![3].id as string;
    const over = await push(s, `realtime:camp:${fifth}`, 'phx_join', joinPayload(fifth, 1, t.gm.token));
    expect(over.response.reason).toMatch(/at most 64 per connection/);
    expect((await push(s, `realtime:camp:${fifth}`, 'phx_join', joinPayload(fifth, 0, t.gm.token))).status).toBe('ok');

    // A chat line still reaches the socket's feed once per binding of its channel.
    await t.gm.client.from('messages').insert({ campaign: t.campaign, data: { text: 'toujours là' } });
    const change = await waitFor(() => s.frames.find((f) => f[3] === 'postgres_changes'));
    expect((change[4] as { ids: number[] }).ids).toHaveLength(16);
  });

  it('refuses a 15 MB presence payload, which later joiners never receive', async () => {
    const s = await rawSocket();
    const topic = `realtime:camp:${t.campaign}`;
    const joined = await push(s, topic, 'phx_join',
      { config: { broadcast: { self: false }, presence: { key: t.player.id, enabled: true }, postgres_changes: [] }, access_token: t.player.token });
    expect(joined.status).toBe('ok');
    const huge = await push(s, topic, 'presence', { type: 'presence', event: 'track', payload: { name: 'x'.repeat(15 * 1024 * 1024) } });
    expect(huge.status).toBe('error');
    expect(huge.response.reason).toMatch(/too large/);
    expect((await push(s, topic, 'presence', { type: 'presence', event: 'track', payload: { name: 'Aldric' } })).status).toBe('ok');

    const later = await rawSocket();
    await push(later, topic, 'phx_join',
      { config: { broadcast: { self: false }, presence: { key: t.gm.id, enabled: true }, postgres_changes: [] }, access_token: t.gm.token });
    const state = await waitFor(() => later.frames.find((f) => f[3] === 'presence_state'));
    expect(JSON.stringify(state).length).toBeLessThan(1000);
    expect(JSON.stringify(state)).toContain('Aldric');
  });

  it('refuses an HTTP broadcast of 150,000 messages at once, holding up nobody meanwhile', async () => {
    const messages = Array.from({ length: 150_000 }, () => ({ topic: `camp:${t.campaign}`, event: 'mv', payload: {}, private: false }));
    const batch = fetch(`${url()}/realtime/v1/api/broadcast`, {
      method: 'POST', body: JSON.stringify({ messages }),
      headers: { apikey: KEY, authorization: `Bearer ${t.outsider.token}`, 'content-type': 'application/json' },
    });
    let answered = false;
    void batch.then(() => { answered = true; });
    const waits: number[] = [];
    while (!answered) {
      const start = performance.now();
      expect((await fetch(`${url()}/auth/v1/settings`, { headers: { apikey: KEY } })).status).toBe(200);
      waits.push(performance.now() - start);
      await sleep(50);
    }
    const res = await batch;
    expect(res.status).toBe(413);
    expect((await res.json()).message).toMatch(/at most 100 messages/);
    waits.sort((a, b) => a - b);
    expect(waits[Math.floor(waits.length / 2)]).toBeLessThan(250);

    // A batch within the cap from a member still goes out, each message once, stamped.
    const watcher = newClient();
    await watcher.realtime.setAuth(t.gm.token);
    const got: unknown[] = [];
    const chan = watcher.channel(`camp:${t.campaign}`, { config: { broadcast: { self: false } } })
      .on('broadcast', { event: 'mv' }, (m) => got.push(m));
    await new Promise<void>((resolve) => chan.subscribe((status) => status === 'SUBSCRIBED' && resolve()));
    const fine = await fetch(`${url()}/realtime/v1/api/broadcast`, {
      method: 'POST', body: JSON.stringify({ messages: messages.slice(0, 100).map((m, i) => ({ ...m, payload: { i } })) }),
      headers: { apikey: KEY, authorization: `Bearer ${t.player.token}`, 'content-type': 'application/json' },
    });
    expect(fine.status).toBe(202);
    await waitFor(() => (got.length === 100 ? true : undefined));
    await watcher.removeAllChannels();
  });
});
