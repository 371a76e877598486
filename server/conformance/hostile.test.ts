import { rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { KEY } from './clients';
import { freePort, serverFolder, startServer, stopServer, type RunningServer } from './server-process';

// Malformed requests and frames, by hand and by seeded random mutation of what the real client sends.
// The server runs on its own here: the corpus trips the sign-in throttle of its address.

let server: RunningServer;
let port: number;
let root: string;
let base: string;

const SEED = 0x7e55a;
const MUTANTS_PER_MESSAGE = 24;
const BATCH = 40;

// mulberry32: small, seeded, good enough to pick mutations.
function prng(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const deep = (n: number) => '['.repeat(n) + ']'.repeat(n);
const DEEP = deep(80_000);

// Sends raw bytes on a fresh connection and returns the whole answer ('' when the peer just closed).
function raw(bytes: Buffer | string, ms = 5000): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    const socket = connect(port, '127.0.0.1', () => socket.end(bytes));
    socket.setTimeout(ms, () => {
      socket.destroy();
      reject(new Error('no answer'));
    });
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', () => resolve(Buffer.concat(chunks).toString('latin1')));
    socket.on('close', () => resolve(Buffer.concat(chunks).toString('latin1')));
  });
}

function request(method: string, target: string | Buffer, headers: Record<string, string | Buffer> = {}, body: string | Buffer = ''): Buffer {
  const head: Buffer[] = [Buffer.from(`${method} `), Buffer.from(target), Buffer.from(' HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n')];
  const bodyBytes = Buffer.from(body);
  const all = { apikey: KEY, 'Content-Type': 'application/json', ...headers, 'Content-Length': String(bodyBytes.length) };
  for (const [k, v] of Object.entries(all)) head.push(Buffer.from(`${k}: `), Buffer.from(v), Buffer.from('\r\n'));
  head.push(Buffer.from('\r\n'), bodyBytes);
  return Buffer.concat(head);
}

const statusOf = (answer: string) => Number(/^HTTP\/1\.1 (\d{3})/.exec(answer)?.[1] ?? 0);

async function healthy(): Promise<void> {
  const res = await fetch(`${base}/auth/v1/settings`, { headers: { apikey: KEY } });
  expect(res.status).toBe(200);
  const ws = await openSocket();
  const reply = await exchange(ws, JSON.stringify([null, 'hb', 'phoenix', 'heartbeat', {}]));
  expect(reply).toContain('"ok"');
  ws.close();
}

function openSocket(): Promise<WebSocket> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`${base.replace('http', 'ws')}/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`);
    ws.once('open', () => resolve(ws));
    ws.once('error', reject);
  });
}

// Sends one frame and resolves with the next text frame (or '' after 300 ms of silence).
function exchange(ws: WebSocket, data: string | Buffer, binary = false, ms = 300): Promise<string> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      ws.off('message', onMessage);
      resolve('');
    }, ms);
    const onMessage = (msg: Buffer, isBinary: boolean) => {
      if (isBinary) return;
      clearTimeout(timer);
      ws.off('message', onMessage);
      resolve(msg.toString());
    };
    ws.on('message', onMessage);
    ws.send(data, { binary });
  });
}

// A client broadcast as the real client frames it (binary kind 3).
function binaryPush(joinRef: Buffer, ref: Buffer, topic: string, event: string, payload: Buffer, encoding = 1): Buffer {
  const t = Buffer.from(topic), e = Buffer.from(event);
  return Buffer.concat([Buffer.from([3, joinRef.length, ref.length, t.length, e.length, 0, encoding]), joinRef, ref, t, e, payload]);
}

let token = '';
let campaign = '';

beforeAll(async () => {
  const folder = serverFolder('tb-hostile-');
  root = folder.root;
  writeFileSync(join(root, 'outside.txt'), 'OUTSIDE-SECRET');
  port = await freePort();
  server = await startServer(port, folder.dataDir, folder.dist, ['--upload-max', String(1024 * 1024)]);
  base = server.url;
  const signup = await fetch(`${base}/auth/v1/signup`, {
    method: 'POST', headers: { apikey: KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: 'gm@example.test', password: 'secret12', data: { name: 'MJ' } }),
  });
  token = (await signup.json()).access_token;
  const made = await fetch(`${base}/rest/v1/campaigns`, {
    method: 'POST', body: JSON.stringify({ name: 'Essai' }),
    headers: { apikey: KEY, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', Prefer: 'return=representation' },
  });
  campaign = (await made.json())[0].id;
}, 30_000);

afterAll(async () => {
  const crashed = server.child.exitCode !== null || server.child.signalCode !== null;
  await stopServer(server);
  rmSync(root, { recursive: true, force: true });
  expect(crashed).toBe(false);
});

describe('hostile input', () => {
  it('answers invalid UTF-8 wherever the request echoes it, with a readable 4xx', async () => {
    const FF = Buffer.from([0xff, 0xfe]);
    const cases: Array<[string, Buffer]> = [
      ['table', request('GET', '/rest/v1/%FF')],
      ['select', request('GET', '/rest/v1/campaigns?select=%FF')],
      ['filter name', request('GET', '/rest/v1/campaigns?%FF=eq.1')],
      ['order', request('GET', '/rest/v1/campaigns?order=%FF.desc')],
      ['limit', request('GET', '/rest/v1/campaigns?limit=%FF')],
      ['rpc name', request('POST', '/rest/v1/rpc/%FF', {}, '{}')],
      ['Prefer', request('POST', '/rest/v1/campaigns', { Prefer: Buffer.concat([Buffer.from('resolution='), FF]), Authorization: `Bearer ${token}` }, '{"name":"x"}')],
      ['bucket key', request('POST', `/storage/v1/object/assets/${campaign}/%FF.png`, { Authorization: `Bearer ${token}`, 'Content-Type': 'image/png' }, 'x')],
      ['raw path bytes', request('GET', Buffer.concat([Buffer.from('/rest/v1/'), FF]))],
      ['auth grant', request('POST', '/auth/v1/token?grant_type=%FF', {}, '{}')],
    ];
    for (const [name, bytes] of cases) {
      const answer = await raw(bytes);
      const status = statusOf(answer);
      expect(status, name).toBeGreaterThanOrEqual(400);
      expect(status, name).toBeLessThan(500);
      const body = answer.slice(answer.indexOf('\r\n\r\n') + 4);
      expect(() => JSON.parse(Buffer.from(body, 'latin1').toString('utf8')), name).not.toThrow();
      expect(Buffer.from(body, 'latin1').includes(0xff), name).toBe(false);
    }
    await healthy();
  });

  it('refuses JSON nested 80,000 deep in every body and frame that takes JSON', async () => {
    const auth = { Authorization: `Bearer ${token}` };
    const http: Array<[string, Buffer]> = [
      ['sign-up metadata', request('POST', '/auth/v1/signup', {}, `{"email":"deep@example.test","password":"secret12","data":${DEEP}}`)],
      ['broadcast, before the caller check', request('POST', '/realtime/v1/api/broadcast', {}, `{"messages":${DEEP}}`)],
      ['send', request('POST', `/realtime/v1/api/broadcast/camp:${campaign}/events/mv`, auth, DEEP)],
      ['JSON column', request('PATCH', `/rest/v1/campaigns?id=eq.${campaign}`, auth, `{"state":${DEEP}}`)],
      ['rpc arguments', request('POST', '/rest/v1/rpc/join_campaign', auth, `{"code":${DEEP}}`)],
      ['user update', request('PUT', '/auth/v1/user', auth, `{"data":${DEEP}}`)],
    ];
    for (const [name, bytes] of http) {
      const status = statusOf(await raw(bytes));
      expect(status, name).toBeGreaterThanOrEqual(400);
      expect(status, name).toBeLessThan(500);
    }
    // Just under the limit still works.
    const ok = await raw(request('PATCH', `/rest/v1/campaigns?id=eq.${campaign}`, auth, `{"state":{"a":${deep(60)}}}`));
    expect(statusOf(ok)).toBe(204);

    const ws = await openSocket();
    const topic = `realtime:camp:${campaign}`;
    const joined = await exchange(ws, JSON.stringify(['1', '1', topic, 'phx_join', { access_token: token, config: { broadcast: { ack: true }, presence: { enabled: true } } }]));
    expect(joined).toContain('"ok"');
    for (const frame of [
      `["1","2","${topic}","broadcast",{"type":"broadcast","event":"mv","payload":${DEEP}}]`,
      `["1","3","${topic}","presence",{"type":"presence","event":"track","payload":${DEEP}}]`,
      DEEP,
    ]) await exchange(ws, frame);
    await exchange(ws, binaryPush(Buffer.from('1'), Buffer.from('4'), topic, 'mv', Buffer.from(DEEP)), true);
    expect(ws.readyState).toBe(WebSocket.OPEN);
    ws.close();
    await healthy();
  });

  it('answers a join with a config of the wrong type, and a reply whose ref is not text', async () => {
    const ws = await openSocket();
    const topic = `realtime:camp:${campaign}`;
    for (const config of [5, 'x', [], null, true]) {
      const answer = await exchange(ws, JSON.stringify(['1', '1', topic, 'phx_join', { access_token: token, config }]));
      expect(answer, JSON.stringify(config)).toContain('"error"');
    }
    const joined = await exchange(ws, JSON.stringify(['9', '9', topic, 'phx_join', { access_token: token, config: { broadcast: { ack: true } } }]));
    expect(joined).toContain('"ok"');
    await exchange(ws, binaryPush(Buffer.from([0xff]), Buffer.from([0xc3, 0x28]), topic, 'mv', Buffer.from('{}')), true);
    // Text frames whose bytes are not UTF-8.
    await exchange(ws, Buffer.from([0x5b, 0x22, 0xff, 0x22, 0x5d]));
    expect(ws.readyState).toBe(WebSocket.OPEN);
    const again = await exchange(ws, JSON.stringify([null, 'hb', 'phoenix', 'heartbeat', {}]));
    expect(again).toContain('"ok"');
    ws.close();
    await healthy();
  });

  it('answers a frame above the size cap with an error reply and keeps the socket', async () => {
    const ws = await openSocket();
    const topic = `realtime:camp:${campaign}`;
    await exchange(ws, JSON.stringify(['1', '1', topic, 'phx_join', { access_token: token, config: { broadcast: { ack: true } } }]));
    const huge = `["1","big","${topic}","broadcast",{"type":"broadcast","event":"state","payload":"${'x'.repeat(17 * 1024 * 1024)}"}]`;
    const answer = await exchange(ws, huge, false, 10_000);
    expect(JSON.parse(answer)).toEqual(['1', 'big', topic, 'phx_reply', { status: 'error', response: { reason: 'Message too large' } }]);
    const binaryAnswer = await exchange(ws, binaryPush(Buffer.from('1'), Buffer.from('bin'), topic, 'state', Buffer.alloc(17 * 1024 * 1024, 0x20)), true, 10_000);
    expect(JSON.parse(binaryAnswer)[1]).toBe('bin');
    const small = await exchange(ws, JSON.stringify(['1', 'small', topic, 'broadcast', { type: 'broadcast', event: 'mv', payload: {} }]));
    expect(JSON.parse(small)[4].status).toBe('ok');
    ws.close();
  });

  // Path resolution inside the served folders is mended on the branch that reworks static files and
  // bucket reads; until that merge, `//etc/passwd` is still served here.
  it('never serves a file outside its folders', async () => {
    const targets = ['//etc/passwd', '/%2fetc/passwd', '/..%2f..%2foutside.txt', '/../outside.txt', '/%2e%2e/outside.txt',
      '/assets/..%2f..%2foutside.txt', `//${root}/outside.txt`, `/%2F${root.slice(1)}/outside.txt`,
      `/storage/v1/object/public/assets/..%2f..%2f..%2f..%2foutside.txt`, '/storage/v1/object/public/assets/%2e%2e/%2e%2e/data/signing-secret'];
    for (const target of targets) {
      const answer = await raw(request('GET', target));
      expect(answer, target).not.toContain('root:');
      expect(answer, target).not.toContain('OUTSIDE-SECRET');
      expect(statusOf(answer), target).toBeGreaterThanOrEqual(400);
    }
    await healthy();
  });

  it('survives random type and encoding mutations of every message the real client sends', async () => {
    const random = prng(SEED);
    const pick = <T,>(xs: T[]): T => xs[Math.floor(random() * xs.length)];
    const VALUES: unknown[] = [null, 0, -1, 1e308, 2 ** 63, '', 'x'.repeat(70_000), [], {}, true, [[[]]], { a: { b: {} } },
      JSON.parse(deep(60)), '\u0000', '\ud83d\ude00'];
    // Replaces one value somewhere in the message by one of another type.
    const mutateValue = (msg: unknown): unknown => {
      const copy = JSON.parse(JSON.stringify(msg));
      const holders: Array<[Record<string, unknown> | unknown[], string | number]> = [];
      const walk = (v: unknown) => {
        if (v && typeof v === 'object') {
          for (const k of Object.keys(v)) {
            holders.push([v as Record<string, unknown>, Array.isArray(v) ? Number(k) : k]);
            walk((v as Record<string, unknown>)[k]);
          }
        }
      };
      walk(copy);
      if (!holders.length) return pick(VALUES);
      const [holder, key] = pick(holders);
      (holder as Record<string | number, unknown>)[key] = pick(VALUES);
      return copy;
    };
    // Corrupts the encoded bytes: invalid UTF-8, a cut, a flipped byte, unbalanced brackets.
    const mutateBytes = (text: string): Buffer => {
      const b = Buffer.from(text);
      const at = Math.floor(random() * Math.max(1, b.length));
      switch (Math.floor(random() * 5)) {
        case 0: return Buffer.concat([b.subarray(0, at), Buffer.from([0xff, 0xc0, 0xed, 0xa0, 0x80]), b.subarray(at)]);
        case 1: return b.subarray(0, at);
        case 2: { const c = Buffer.from(b); c[at] ^= 0x80; return c; }
        case 3: return Buffer.concat([b.subarray(0, at), Buffer.from('{'.repeat(100)), b.subarray(at)]);
        default: return Buffer.concat([b, Buffer.from([0xf4, 0x90, 0x80, 0x80])]);
      }
    };
    const mutate = (msg: unknown): Buffer => (random() < 0.6 ? Buffer.from(JSON.stringify(mutateValue(msg))) : mutateBytes(JSON.stringify(msg)));

    const auth = { Authorization: `Bearer ${token}` };
    const httpMessages: Array<[string, string, Record<string, string>, unknown]> = [
      ['POST', '/auth/v1/signup', {}, { email: 'm@example.test', password: 'secret12', data: { name: 'X' } }],
      ['POST', '/auth/v1/token?grant_type=password', {}, { email: 'gm@example.test', password: 'wrong-password' }],
      ['POST', '/auth/v1/token?grant_type=refresh_token', {}, { refresh_token: 'a.1.b' }],
      ['PUT', '/auth/v1/user', auth, { data: { name: 'Y' } }],
      ['POST', '/auth/v1/recover', {}, { email: 'nobody@example.test' }],
      ['POST', '/rest/v1/campaigns', { ...auth, Prefer: 'return=representation' }, { name: 'Z', state: { theme: 'nuit' } }],
      ['PATCH', `/rest/v1/campaigns?id=eq.${campaign}`, auth, { state: { a: [1, 2] } }],
      ['POST', '/rest/v1/rpc/join_campaign', auth, { code: 'ABCDEF' }],
      ['POST', '/rest/v1/rpc/spectate', {}, { k: 'nope' }],
      ['POST', '/rest/v1/rpc/send_campaign_event', auth, { campaign_id: campaign, event: 'mv', payload: { id: 1, x: 2, y: 3 } }],
      ['POST', '/realtime/v1/api/broadcast', auth, { messages: [{ topic: `camp:${campaign}`, event: 'mv', payload: { x: 1 } }] }],
      ['POST', `/realtime/v1/api/broadcast/camp:${campaign}/events/mv`, auth, { x: 1 }],
    ];
    let sent = 0;
    for (const [method, target, headers, body] of httpMessages) {
      for (let i = 0; i < MUTANTS_PER_MESSAGE; i++) {
        const answer = await raw(request(method, target, headers, mutate(body)));
        expect(statusOf(answer), `${method} ${target}`).toBeGreaterThan(0);
        expect(statusOf(answer), `${method} ${target}`).toBeLessThan(500);
        if (++sent % BATCH === 0) await healthy();
      }
    }
    // Headers the client sets, each replaced by hostile bytes, on the requests above and an upload.
    const HEADER_VALUES: Array<string | Buffer> = [Buffer.from([0xff, 0xfe]), '', 'x'.repeat(8000), 'Bearer ' + token.slice(0, 20), 'return=representation,'.repeat(50), 'multipart/form-data; boundary=' + 'b'.repeat(200)];
    const upload: [string, string, Record<string, string>, unknown] = ['POST', `/storage/v1/object/assets/${campaign}/a.png`, { ...auth, 'Content-Type': 'image/png', 'x-upsert': 'true' }, 'png-bytes'];
    for (const [method, target, headers, body] of [...httpMessages, upload]) {
      for (const name of ['Content-Type', 'Prefer', 'Authorization', 'apikey', 'Accept', 'x-upsert', 'Accept-Profile']) {
        const answer = await raw(request(method, target, { ...headers, [name]: pick(HEADER_VALUES) } as never, typeof body === 'string' ? body : JSON.stringify(body)));
        expect(statusOf(answer), `${method} ${target} ${name}`).toBeGreaterThan(0);
        expect(statusOf(answer), `${method} ${target} ${name}`).toBeLessThan(500);
      }
    }
    await healthy();
    // Query strings too: each parameter's value replaced by hostile text.
    const QUERY_VALUES = ['%FF', '%00', 'eq.%FF', '(((((', 'in.(' + ','.repeat(1000) + ')', '*,x(' + 'y('.repeat(50), '-1', '99999999999999999999'];
    for (const name of ['select', 'order', 'limit', 'offset', 'id', 'name', 'state->a', 'or', '%FF']) {
      for (const value of QUERY_VALUES) {
        const answer = await raw(request('GET', `/rest/v1/campaigns?${name}=${value}`, auth));
        expect(statusOf(answer), `${name}=${value}`).toBeGreaterThan(0);
        expect(statusOf(answer), `${name}=${value}`).toBeLessThan(500);
      }
    }
    await healthy();

    const topic = `realtime:camp:${campaign}`;
    const wsMessages: unknown[] = [
      ['1', '1', topic, 'phx_join', { access_token: token, config: { broadcast: { ack: true, self: false }, presence: { key: '', enabled: true }, postgres_changes: [{ event: '*', schema: 'public', table: 'messages', filter: `campaign=eq.${campaign}` }], private: false } }],
      [null, '2', 'phoenix', 'heartbeat', {}],
      ['1', '3', topic, 'broadcast', { type: 'broadcast', event: 'mv', payload: { id: 1, x: 2 } }],
      ['1', '4', topic, 'presence', { type: 'presence', event: 'track', payload: { name: 'MJ' } }],
      ['1', '5', topic, 'access_token', { access_token: token }],
      ['1', '6', topic, 'presence', { type: 'presence', event: 'untrack' }],
      ['1', '7', topic, 'phx_leave', {}],
    ];
    let ws = await openSocket();
    const join = JSON.stringify(wsMessages[0]);
    for (const message of wsMessages) {
      for (let i = 0; i < MUTANTS_PER_MESSAGE; i++) {
        if (ws.readyState !== WebSocket.OPEN) ws = await openSocket();
        if (random() < 0.3) await exchange(ws, join, false, 50);
        await exchange(ws, mutate(message), random() < 0.2, 50);
        if (++sent % BATCH === 0) await healthy();
      }
    }
    for (let i = 0; i < MUTANTS_PER_MESSAGE * 2; i++) {
      if (ws.readyState !== WebSocket.OPEN) ws = await openSocket();
      const field = () => (random() < 0.5 ? Buffer.from([0xff, 0x80]) : Buffer.from(String(i)));
      await exchange(ws, binaryPush(field(), field(), random() < 0.8 ? topic : 'x\u00ff', 'mv', mutateBytes('{"x":1}'), random() < 0.5 ? 1 : 0), true, 50);
      await exchange(ws, mutateBytes(JSON.stringify(pick(wsMessages))), true, 50);
    }
    ws.close();
    await healthy();
  }, 120_000);
});
