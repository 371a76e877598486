import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { KEY, sleep } from './clients';
import { freePort, startServer, stopServer, type RunningServer } from './server-process';

let server: RunningServer | undefined;
let folder = '';
let sockets: Socket[] = [];

async function start(extra: string[], wrapper: string[] = [], before = () => {}) {
  folder = mkdtempSync(join(tmpdir(), 'tb-limits-'));
  mkdirSync(join(folder, 'dist'));
  before();
  writeFileSync(join(folder, 'dist', 'index.html'), 'ok');
  server = await startServer(await freePort(), join(folder, 'data'), join(folder, 'dist'), extra, wrapper);
  return server.url;
}

afterEach(async () => {
  for (const s of sockets) s.destroy();
  sockets = [];
  if (server) await stopServer(server);
  server = undefined;
  rmSync(folder, { recursive: true, force: true });
});

// Opens a plain TCP connection and tells whether the server closed it within `ms`.
function open(base: string): Socket {
  const { hostname, port } = new URL(base);
  const s = connect(Number(port), hostname);
  s.on('error', () => undefined);
  sockets.push(s);
  return s;
}

const closedWithin = (s: Socket, ms: number) => new Promise<boolean>((resolve) => {
  const timer = setTimeout(() => resolve(false), ms);
  s.once('close', () => { clearTimeout(timer); resolve(true); });
});

// CPU seconds the process has used, from /proc.
function cpuSeconds(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

describe('start-up', () => {
  it('empties the partial folder of what uploads cut short by a stop left, and keeps every key', async () => {
    const bucket = () => join(folder, 'data', 'bucket');
    const campaign = () => join(bucket(), 'assets', 'c0ffee');
    await start([], [], () => {
      mkdirSync(join(bucket(), 'partial'), { recursive: true });
      writeFileSync(join(bucket(), 'partial', 'cut-short'), 'half a file');
      mkdirSync(campaign(), { recursive: true });
      writeFileSync(join(campaign(), '.upload-notes'), 'whole');
      writeFileSync(join(campaign(), 'kept.png'), 'whole');
    });
    expect(existsSync(join(bucket(), 'partial', 'cut-short'))).toBe(false);
    expect(existsSync(join(campaign(), '.upload-notes'))).toBe(true);
    expect(existsSync(join(campaign(), 'kept.png'))).toBe(true);
  });
});

describe('connection limits', () => {
  it('closes connections beyond the cap and takes new ones once others leave', async () => {
    const base = await start(['--max-connections', '8']);
    const held = Array.from({ length: 8 }, () => open(base));
    await sleep(200);
    expect(await closedWithin(open(base), 1000)).toBe(true);
    for (const s of held) s.destroy();
    await sleep(200);
    expect(await (await fetch(`${base}/`)).text()).toBe('ok');
  });

  it('waits without spinning when descriptors run out, then serves again', async () => {
    const base = await start(['--max-connections', '1000'], ['prlimit', '--nofile=64:64']);
    for (let i = 0; i < 120; i++) open(base);
    await sleep(500);
    const before = cpuSeconds(server!.child.pid!);
    await sleep(1500);
    expect(cpuSeconds(server!.child.pid!) - before).toBeLessThan(0.3);
    for (const s of sockets) s.destroy();
    sockets = [];
    await sleep(500);
    expect((await fetch(`${base}/`)).status).toBe(200);
  });

  it('answers 503 when request bodies would exceed the shared buffer cap, and recovers', async () => {
    const base = await start(['--buffer-max', '1000000']);
    const post = (size: number) => fetch(`${base}/rest/v1/campaigns`, {
      method: 'POST', headers: { apikey: KEY, authorization: `Bearer ${KEY}`, 'content-type': 'application/json' },
      body: JSON.stringify({ name: 'x'.repeat(size) }),
    }).catch(() => undefined);
    const big = await post(2_000_000);
    expect(big?.status).toBe(503);
    expect(big?.headers.get('retry-after')).toBe('5');
    const small = await post(10);
    expect(small?.status).not.toBe(503);
  });
});
