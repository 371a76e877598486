import { rmSync } from 'node:fs';
import { afterAll, expect, it } from 'vitest';
import { KEY } from './clients';
import { freePort, serverFolder, startServer, stopServer, type RunningServer } from './server-process';

// A server of its own: this test kills it.
const { root, dist, dataDir } = serverFolder('tb-durability-');
let server: RunningServer | undefined;

afterAll(async () => {
  if (server) await stopServer(server);
  rmSync(root, { recursive: true, force: true });
});

const ROWS_PER_INSERT = 4;
const WRITERS = 16;
const LOAD_MS = 400;
// Big enough that a row spans several database pages, so that a kill can land inside one.
const PAD = 'x'.repeat(6000);

interface Row { id: number; data: { batch: number; i: number; pad: string } }

async function call(base: string, path: string, token: string, init: RequestInit = {}) {
  const res = await fetch(base + path, {
    ...init,
    headers: { apikey: KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json', ...(init.headers ?? {}) },
  });
  return { status: res.status, body: await res.json().catch(() => null) };
}

it('keeps every acknowledged insert, and no part of an unacknowledged one, through a kill -9', async () => {
  const port = await freePort();
  server = await startServer(port, dataDir, dist);
  const base = server.url;
  const signup = await call(base, '/auth/v1/signup', KEY, { method: 'POST', body: JSON.stringify({ email: 'durable@example.test', password: 'secret12' }) });
  const token: string = signup.body.access_token;
  const created = await call(base, '/rest/v1/campaigns?select=id', token,
    { method: 'POST', headers: { prefer: 'return=representation' }, body: JSON.stringify({ name: 'Durable' }) });
  const campaign: string = created.body[0].id;

  const acknowledged = new Map<number, Row['data']>();
  let nextBatch = 0;
  let killed = false;
  const writer = async () => {
    while (!killed) {
      const batch = nextBatch++;
      const rows = Array.from({ length: ROWS_PER_INSERT }, (_, i) => ({ campaign, data: { batch, i, pad: PAD } }));
      try {
        const res = await call(base, '/rest/v1/messages?select=id,data', token,
          { method: 'POST', headers: { prefer: 'return=representation' }, body: JSON.stringify(rows) });
        if (res.status !== 201) throw new Error(`insert answered ${res.status}`);
        for (const row of res.body as Row[]) acknowledged.set(row.id, row.data);
      } catch (e) {
        if (!killed) throw e;
      }
    }
  };
  const writers = Array.from({ length: WRITERS }, writer);
  await new Promise((r) => setTimeout(r, LOAD_MS));
  killed = true;
  await stopServer(server, 'SIGKILL');
  await Promise.all(writers);
  expect(acknowledged.size).toBeGreaterThan(ROWS_PER_INSERT * WRITERS);

  server = await startServer(port, dataDir, dist);
  const stored = await call(server.url, `/rest/v1/messages?select=id,data&campaign=eq.${campaign}&order=id`, token);
  expect(stored.status).toBe(200);
  const rows = stored.body as Row[];
  const byId = new Map(rows.map((r) => [r.id, r.data]));
  const lost = [...acknowledged.keys()].filter((id) => !byId.has(id));
  expect(lost).toEqual([]);
  for (const [id, data] of acknowledged) expect(byId.get(id)).toEqual(data);
  // An insert of several rows is one transaction: its rows are all there or none are.
  const perBatch = new Map<number, number>();
  for (const r of rows) {
    expect(r.data.pad).toBe(PAD);
    perBatch.set(r.data.batch, (perBatch.get(r.data.batch) ?? 0) + 1);
  }
  expect([...perBatch.values()].filter((n) => n !== ROWS_PER_INSERT)).toEqual([]);
});
