import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { KEY, sleep } from './clients';
import { freePort, startServer, stopServer, type RunningServer } from './server-process';

// What one client can make the server hold: each abuse runs against a server of its own (the answers', a
// server for both), whose memory is read from /proc, and others must still be answered meanwhile. The abuser connects from 127.0.0.1 and the
// others from 127.0.0.2: the server counts each loopback address as a client of its own.

const ABUSER = '127.0.0.1';
const OTHER = '127.0.0.2';
const MiB = 1024 * 1024;

let server: RunningServer | undefined;
let folder = '';
let sockets: Socket[] = [];
// Set while a describe block keeps one server for all its tests.
let shared = false;

// `env` holds settings given as environment variables, which the server reads as it starts.
async function start(extra: string[] = [], env: Record<string, string> = {}): Promise<void> {
  folder = mkdtempSync(join(tmpdir(), 'tb-resources-'));
  mkdirSync(join(folder, 'dist'));
  writeFileSync(join(folder, 'dist', 'index.html'), 'ok');
  Object.assign(process.env, env);
  try {
    server = await startServer(await freePort(), join(folder, 'data'), join(folder, 'dist'), extra);
  } finally {
    for (const name of Object.keys(env)) delete process.env[name];
  }
}

async function stop(): Promise<void> {
  if (server) await stopServer(server);
  server = undefined;
  rmSync(folder, { recursive: true, force: true });
}

afterEach(async () => {
  for (const s of sockets) s.destroy();
  sockets = [];
  if (!shared) await stop();
});

const rssMiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${server!.child.pid}/status`, 'utf8'))![1]) / 1024;
const port = () => Number(new URL(server!.url).port);

function open(from = ABUSER): Promise<Socket> {
  return new Promise((resolve, reject) => {
    const s = connect({ port: port(), host: '127.0.0.1', localAddress: from }, () => resolve(s));
    s.once('error', reject);
    sockets.push(s);
  });
}

// Resolves with whether the server ended the connection within `ms`, whatever the test still writes on it.
function endedWithin(s: Socket, ms: number): Promise<boolean> {
  if (s.destroyed) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    const done = () => { clearTimeout(timer); resolve(true); };
    s.once('close', done);
    s.once('end', done);
    s.once('error', done);
  });
}

// Writes `bytes` and waits until the kernel took them, or the server ended the connection.
function write(s: Socket, bytes: Buffer | string): Promise<void> {
  return new Promise((resolve) => {
    if (s.destroyed) return resolve();
    s.write(bytes, () => resolve());
  });
}

// The first bytes the server answers, or '' if it sends nothing within `ms`.
function firstAnswer(s: Socket, ms: number): Promise<string> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(''), ms);
    s.once('data', (chunk: Buffer) => {
      clearTimeout(timer);
      s.pause();
      resolve(chunk.toString('latin1'));
    });
  });
}

// A websocket opened by hand, so that the test decides every byte it sends and whether it reads at all.
async function rawWebsocket(from = ABUSER): Promise<Socket> {
  const s = await open(from);
  s.write(`GET /realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n` +
    'Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n');
  const answer = await firstAnswer(s, 2000);
  if (!answer.startsWith('HTTP/1.1 101')) throw new Error(`no upgrade: ${answer}`);
  return s;
}

// The header of a masked client frame announcing `length` payload bytes.
function frameHeader(opcode: number, length: number): Buffer {
  const mask = [1, 2, 3, 4];
  if (length < 126) return Buffer.from([0x80 | opcode, 0x80 | length, ...mask]);
  const b = Buffer.alloc(14);
  b[0] = 0x80 | opcode;
  b[1] = 0x80 | 127;
  b.writeBigUInt64BE(BigInt(length), 2);
  b.set(mask, 10);
  return b;
}

const answered = (status: number) => (answer: string) => answer.startsWith(`HTTP/1.1 ${status}`);

// A request of `from`'s own, through Node's client.
function fetchFrom(from: string, path: string, init: { method?: string; headers?: Record<string, string>; body?: string } = {},
  ms = 5000): Promise<{ status: number; body: string }> {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port: port(), localAddress: from, path, method: init.method ?? 'GET',
      headers: { apikey: KEY, 'content-type': 'application/json', ...init.headers }, agent: false }, (res) => {
      let body = '';
      res.on('data', (c) => (body += c));
      res.on('end', () => resolve({ status: res.statusCode!, body }));
    });
    req.on('error', reject);
    req.setTimeout(ms, () => req.destroy(new Error(`no answer within ${ms} ms`)));
    req.end(init.body);
  });
}

async function signUp(email: string): Promise<string> {
  const res = await fetchFrom(OTHER, '/auth/v1/signup', { method: 'POST', body: JSON.stringify({ email, password: 'secret12' }) });
  return JSON.parse(res.body).access_token;
}

const signIn = (email: string) =>
  fetchFrom(OTHER, '/auth/v1/token?grant_type=password', { method: 'POST', body: JSON.stringify({ email, password: 'secret12' }) });

// Frames a client may send without ever reading the answers.
const PING = frameHeader(0x9, 0);
const HEARTBEAT = (() => {
  const text = Buffer.from(JSON.stringify([null, '1', 'phoenix', 'heartbeat', {}]));
  return Buffer.concat([frameHeader(0x1, text.length), text.map((b, i) => b ^ [1, 2, 3, 4][i % 4])]);
})();

describe('websocket', () => {
  // At most `sent` frames; a socket whose answers pile up is ended.
  it.each([
    ['empty pings', PING, 6_000_000, false],
    ['heartbeats', HEARTBEAT, 2_000_000, true],
  ])('keeps a socket that sends %s without reading the answers under 100 MB', async (_name, frame, sent, closes) => {
    await start();
    const before = rssMiB();
    const ws = await rawWebsocket();
    const ended = endedWithin(ws, 30_000);
    const flood = Buffer.concat(Array.from({ length: 20_000 }, () => frame));
    let peak = 0;
    for (let i = 0; i < sent / 20_000 && !ws.destroyed; i++) {
      await write(ws, flood);
      peak = Math.max(peak, rssMiB() - before);
      if (peak > 300) break;
    }
    await sleep(100);
    peak = Math.max(peak, rssMiB() - before);
    expect(peak).toBeLessThan(100);
    if (closes) expect(await Promise.race([ended, sleep(500).then(() => false)])).toBe(true);
  });

  it('counts half-sent frames against the address and ends a frame that stalls, others still served', async () => {
    await start();
    const before = rssMiB();
    // Ten bytes of a frame, then nothing.
    const staller = await rawWebsocket();
    await write(staller, Buffer.concat([frameHeader(0x2, 1000), Buffer.alloc(10)]));
    staller.resume();
    const stalled = endedWithin(staller, 7000);
    const chunk = Buffer.alloc(MiB);
    const abusers = await Promise.all(Array.from({ length: 40 }, () => rawWebsocket()));
    let ended = 0;
    for (const s of abusers) s.once('close', () => ended++);
    // Each announces a frame just under the 16 MiB cap and sends 8 MiB of it: 320 MiB in all.
    await Promise.all(abusers.map(async (s) => {
      await write(s, frameHeader(0x2, 16 * MiB - 1024));
      for (let i = 0; i < 8; i++) await write(s, chunk);
      s.resume();
    }));
    // The server may still be reading what the kernel took.
    let peak = 0;
    for (let i = 0; i < 6; i++, await sleep(100)) peak = Math.max(peak, rssMiB() - before);
    const other = new WebSocket(`${server!.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`,
      { localAddress: OTHER });
    await new Promise((resolve, reject) => { other.once('open', resolve); other.once('error', reject); });
    const reply = new Promise<string>((resolve) => other.once('message', (m) => resolve(String(m))));
    other.send(JSON.stringify([null, 'hb', 'phoenix', 'heartbeat', {}]));
    expect(await reply).toContain('"ok"');
    other.close();
    expect(peak).toBeLessThan(160);
    // Those past the address's share are ended at once.
    expect(ended).toBeGreaterThan(0);
    expect(await stalled).toBe(true);
  });
});

describe('request bodies', () => {
  it('answers a request without a key before its body, and signs in while 64 sockets announce 16 MiB bodies', async () => {
    await start();
    await signUp('mj@example.test');
    const head = (key: boolean) => 'POST /rest/v1/campaigns HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n' +
      `${key ? `apikey: ${KEY}\r\n` : ''}Content-Length: ${16 * MiB}\r\n\r\n{"name":"`;
    const keyed = await Promise.all(Array.from({ length: 32 }, () => open()));
    const keyless = await Promise.all(Array.from({ length: 32 }, () => open()));
    const refusals = keyless.map((s) => firstAnswer(s, 1000));
    for (const s of keyed) s.write(head(true));
    for (const s of keyless) s.write(head(false));
    expect((await Promise.all(refusals)).every(answered(401))).toBe(true);
    await sleep(200);
    expect((await signIn('mj@example.test')).status).toBe(200);
  });

  it('answers 503 to an address that holds its share of body bytes, and serves the others', async () => {
    await start();
    await signUp('mj@example.test');
    const part = Buffer.alloc(9 * MiB, 0x20);
    const answers: string[] = [];
    // Ten bodies announced as 16 MiB and left unfinished past their half: the buffer of each has grown to
    // 16 MiB, 160 MiB from one address.
    for (let i = 0; i < 10; i++) {
      const s = await open();
      s.once('data', (chunk: Buffer) => answers.push(chunk.toString('latin1')));
      await write(s, `POST /rest/v1/campaigns HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ${KEY}\r\n` +
        `Content-Type: application/json\r\nContent-Length: ${16 * MiB}\r\n\r\n`);
      await write(s, part);
    }
    expect((await signIn('mj@example.test')).status).toBe(200);
    await sleep(200);
    expect(answers.some(answered(503))).toBe(true);
  });
});

describe('connections', () => {
  it('caps the connections of one address and gives a request head 5 s, others still served', async () => {
    await start(['--max-connections', '400']);
    const stalled = await Promise.all(Array.from({ length: 400 }, () => open().catch(() => undefined)));
    const held = stalled.filter((s): s is Socket => !!s && !s.destroyed);
    for (const s of held) s.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n');
    const ends = held.map((s) => endedWithin(s, 7000));
    await sleep(200);
    const started = Date.now();
    const others = await Promise.all(Array.from({ length: 20 }, () =>
      fetchFrom(OTHER, '/auth/v1/settings').then((r) => r.status, () => 0)));
    expect(others).toEqual(others.map(() => 200));
    expect(Date.now() - started).toBeLessThan(2000);
    expect((await Promise.all(ends)).every(Boolean)).toBe(true);
  });
});

describe('responses', () => {
  let token = '';
  // Answers of 12 MiB at most, 32 MiB held per address, and three rows of 5 MiB: the same as the
  // defaults, scaled down to keep the test quick.
  beforeAll(async () => {
    shared = true;
    await start([], { TB_RESPONSE_MAX: String(12 * MiB), TB_BUFFER_PER_ADDRESS: String(32 * MiB) });
    token = await signUp('mj@example.test');
    for (let i = 0; i < 3; i++) {
      const res = await fetchFrom(OTHER, '/rest/v1/library', { method: 'POST', headers: { authorization: `Bearer ${token}` },
        body: JSON.stringify({ kind: 'map', name: 'x'.repeat(5 * MiB), data: {} }) }, 20_000);
      expect(res.status).toBe(201);
    }
  }, 60_000);
  afterAll(async () => {
    shared = false;
    await stop();
  });

  it('refuses an answer above the cap with an error in the table API shape', async () => {
    const auth = { headers: { authorization: `Bearer ${token}` } };
    const res = await fetchFrom(OTHER, '/rest/v1/library?select=name', auth, 20_000);
    expect(res.status).toBe(413);
    expect(Object.keys(JSON.parse(res.body)).sort()).toEqual(['code', 'details', 'hint', 'message']);
    const two = await fetchFrom(OTHER, '/rest/v1/library?select=name&limit=2', auth, 20_000);
    expect(JSON.parse(two.body)).toHaveLength(2);
  });

  it('counts the unsent answers of slow readers against their address', async () => {
    // Each reader takes the first bytes of its answer, 10 MiB, and reads no more: the fourth is past
    // the address's share.
    const statuses: string[] = [];
    for (let i = 0; i < 4; i++) {
      const s = await open();
      const answer = firstAnswer(s, 20_000);
      s.write(`GET /rest/v1/library?select=name&limit=2 HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ${KEY}\r\n` +
        `Authorization: Bearer ${token}\r\n\r\n`);
      statuses.push(await answer);
    }
    expect(statuses.map((a) => a.slice(9, 12))).toEqual(['200', '200', '200', '503']);
    expect((await fetchFrom(OTHER, '/auth/v1/settings')).status).toBe(200);
  });
});
