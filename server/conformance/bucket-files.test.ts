import { mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY, newUser, type User } from './clients';
import { freePort, serverFolder, startServer, stopServer, type RunningServer } from './server-process';

// The bucket's files on disk and its quotas, on a server of its own: it is restarted, run under strace,
// and its data folder is tampered with.

const KB = 1024;
const QUOTAS = ['--upload-max', String(1024 * KB), '--campaign-quota', String(300 * KB), '--account-quota', String(450 * KB)];

const folder = serverFolder('tb-bucket-files-');
let port: number;
let server: RunningServer;

afterAll(async () => {
  await stopServer(server);
  rmSync(folder.root, { recursive: true, force: true });
});

beforeAll(async () => {
  port = await freePort();
  server = await startServer(port, folder.dataDir, folder.dist, QUOTAS);
});

async function campaignOf(user: User, name = 'Essai'): Promise<string> {
  const { data, error } = await user.client.from('campaigns').insert({ name }).select('id').single();
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}

async function upload(user: User, path: string, body: string | Uint8Array<ArrayBuffer>, upsert = false) {
  const res = await fetch(`${server.url}/storage/v1/object/assets/${path}`, {
    method: 'POST', body,
    headers: { apikey: KEY, authorization: `Bearer ${user.token}`, 'content-type': 'image/png', 'x-upsert': String(upsert) },
  });
  return { status: res.status, body: await res.json().catch(() => null) as Record<string, string> | null };
}

const read = (path: string) => fetch(`${server.url}/storage/v1/object/public/assets/${path}`);

describe('files of the bucket', () => {
  it('leaves no row when the file cannot take its place, so that a retry is answered the same', async () => {
    const gm = await newUser('MJ', server.url);
    const c = await campaignOf(gm);
    expect((await upload(gm, `${c}/dir2/inner.png`, 'x')).status).toBe(200);
    for (const path of [`${c}/dir2`, `${c}/${'n'.repeat(300)}.png`]) {
      for (const attempt of [1, 2]) {
        const res = await upload(gm, path, 'y');
        expect(res.status, `${path.length} #${attempt}`).toBe(400);
        expect(res.body?.error).toBe('InvalidKey');
      }
      expect((await read(path)).status).toBe(404);
    }
    expect(await (await read(`${c}/dir2/inner.png`)).text()).toBe('x');
  });

  it('keeps keys whose last part starts with .upload- through a restart, and clears what uploads left', async () => {
    const gm = await newUser('MJ', server.url);
    const c = await campaignOf(gm);
    expect((await upload(gm, `${c}/.upload-notes.png`, 'notes')).status).toBe(200);
    await stopServer(server);
    server = await startServer(port, folder.dataDir, folder.dist, QUOTAS);
    const res = await read(`${c}/.upload-notes.png`);
    expect(res.status).toBe(200);
    expect(await res.text()).toBe('notes');
    expect(readdirSync(join(folder.dataDir, 'bucket', 'partial'))).toEqual([]);
  });

  it('never writes through a folder link planted in the bucket', async () => {
    const gm = await newUser('MJ', server.url);
    const c = await campaignOf(gm);
    const outside = join(folder.root, 'outside');
    mkdirSync(outside);
    mkdirSync(join(folder.dataDir, 'bucket', 'assets', c), { recursive: true });
    symlinkSync(outside, join(folder.dataDir, 'bucket', 'assets', c, 'evil'));
    const res = await upload(gm, `${c}/evil/x.png`, 'planted');
    expect(res.status).toBeGreaterThanOrEqual(400);
    expect(readdirSync(outside)).toEqual([]);
    expect((await read(`${c}/evil/x.png`)).status).toBe(404);
  });
});

describe('storage quotas', () => {
  const bytes = (n: number) => new Uint8Array(n * KB);

  it('answer 413 in the storage shape once a campaign is full, counting a replaced object once', async () => {
    const gm = await newUser('MJ', server.url);
    const c = await campaignOf(gm);
    expect((await upload(gm, `${c}/a.png`, bytes(200))).status).toBe(200);
    const full = await upload(gm, `${c}/b.png`, bytes(150));
    expect(full.status).toBe(413);
    expect(full.body).toMatchObject({ statusCode: '413', error: 'QuotaExceeded' });
    expect(full.body?.message).toContain('la campagne a rempli son espace de stockage (300 Ko au plus)');
    expect((await read(`${c}/b.png`)).status).toBe(404);
    // The new version of a.png takes the old one's room.
    expect((await upload(gm, `${c}/a.png`, bytes(280), true)).status).toBe(200);
    expect((await upload(gm, `${c}/c.png`, bytes(10))).status).toBe(200);
    expect((await upload(gm, `${c}/d.png`, bytes(20))).status).toBe(413);
  });

  it('answer 413 once an account is full, whatever the campaign, and through the real client', async () => {
    const gm = await newUser('MJ', server.url);
    const [c1, c2, c3] = [await campaignOf(gm), await campaignOf(gm), await campaignOf(gm)];
    expect((await upload(gm, `${c1}/a.png`, bytes(250))).status).toBe(200);
    expect((await upload(gm, `${c2}/a.png`, bytes(150))).status).toBe(200);
    const { error } = await gm.client.storage.from('assets').upload(`${c3}/a.png`, new Blob([bytes(100)], { type: 'image/png' }));
    expect(error?.message).toContain('ton espace de stockage est plein (450 Ko au plus)');
    expect((error as unknown as { statusCode: string }).statusCode).toBe('413');
    expect((await upload(gm, `${c3}/b.png`, bytes(40))).status).toBe(200);
  });

  it('check again on commit: uploads sent side by side cannot pass the quota together', async () => {
    const gm = await newUser('MJ', server.url);
    const c = await campaignOf(gm);
    const results = await Promise.all([1, 2, 3].map((i) => upload(gm, `${c}/p${i}.png`, bytes(120))));
    expect(results.map((r) => r.status).sort()).toEqual([200, 200, 413]);
  });
});

describe('durability of an upload', () => {
  it('syncs the file before it takes its place, and its folder before the upload is acknowledged', async () => {
    const traced = serverFolder('tb-bucket-sync-');
    const log = join(traced.root, 'strace.log');
    const tracedServer = await startServer(await freePort(), traced.dataDir, traced.dist, [],
      ['strace', '-f', '-qq', '-y', '-e', 'trace=fsync,fdatasync,rename,renameat,renameat2', '-o', log]);
    try {
      const gm = await newUser('MJ', tracedServer.url);
      const { data } = await gm.client.from('campaigns').insert({ name: 'Essai' }).select('id').single();
      const c = (data as { id: string }).id;
      const res = await fetch(`${tracedServer.url}/storage/v1/object/assets/${c}/maps/a.png`, {
        method: 'POST', body: 'png', headers: { apikey: KEY, authorization: `Bearer ${gm.token}`, 'content-type': 'image/png' },
      });
      expect(res.status).toBe(200);
      const calls = readFileSync(log, 'utf8').split('\n').filter((line) => /fsync|fdatasync|rename/.test(line));
      const renamed = calls.findIndex((line) => line.includes('rename') && line.endsWith('= 0') && line.includes('"a.png"'));
      expect(renamed, calls.join('\n')).toBeGreaterThan(0);
      const partial = /rename\w*\([^,]+, "([^"]+)"/.exec(calls[renamed])![1];
      expect(calls.slice(0, renamed).some((line) => /sync\(\d+<[^>]*>\) = 0/.test(line) && line.includes(partial)), calls.join('\n')).toBe(true);
      expect(calls.slice(renamed + 1).some((line) => /fsync\(\d+<[^>]*\/maps>\) = 0/.test(line)), calls.join('\n')).toBe(true);
    } finally {
      // Killing strace would leave the server running: the server is stopped, and strace ends with it.
      const pid = Number(readFileSync(log, 'utf8').split(' ')[0]);
      const exited = new Promise((done) => tracedServer.child.once('exit', done));
      process.kill(pid, 'SIGTERM');
      await exited;
      rmSync(traced.root, { recursive: true, force: true });
    }
  });
});
