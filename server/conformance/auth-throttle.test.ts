import { rmSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KEY } from './clients';
import { rawRequest } from './raw-http';
import { freePort, serverFolder, startServer, stopServer, type RunningServer } from './server-process';

// Sign-up and sign-in throttles on a server of their own, since they trip its limits. Requests come
// from several loopback addresses (127.0.0.0/8 all reaches the server) to play several machines.

const SIGNUP_LIMIT = 10;
const folder = serverFolder('tb-auth-throttle-');
let server: RunningServer;

beforeAll(async () => {
  server = await startServer(await freePort(), folder.dataDir, folder.dist, ['--signup-limit', String(SIGNUP_LIMIT)]);
});

afterAll(async () => {
  await stopServer(server);
  rmSync(folder.root, { recursive: true, force: true });
});

let counter = 0;
const freshEmail = () => `u${++counter}-${process.pid}@example.test`;

async function auth(path: string, body: Record<string, unknown>, from = '127.0.0.1') {
  const res = await rawRequest(server.url, `/auth/v1/${path}`, {
    method: 'POST', from, body: JSON.stringify(body), headers: { apikey: KEY, 'content-type': 'application/json' },
  });
  return { status: res.status, retryAfter: Number(res.headers['retry-after'] ?? 0), body: JSON.parse(res.body.toString() || '{}') };
}
const signUp = (email: string, from?: string) => auth('signup', { email, password: 'secret12' }, from);
const signIn = (email: string, password: string, from?: string) => auth('token?grant_type=password', { email, password }, from);

describe('sign-up', () => {
  it('is throttled per address, with a message the page translates', async () => {
    const statuses: number[] = [];
    for (let i = 0; i <= SIGNUP_LIMIT; i++) statuses.push((await signUp(freshEmail(), '127.0.0.2')).status);
    expect(statuses).toEqual([...Array(SIGNUP_LIMIT).fill(200), 429]);
    const refused = await signUp(freshEmail(), '127.0.0.2');
    expect(refused.retryAfter).toBeGreaterThan(0);
    expect(refused.body.msg).toMatch(/rate limit/);
    expect((await signUp(freshEmail(), '127.0.0.3')).status).toBe(200);
  });

  it('cannot take the hashing queue from sign-ins, even looping from ever new addresses', async () => {
    const email = freshEmail();
    expect((await signUp(email)).status).toBe(200);
    // Eighty loops, each sign-up from an address of its own: the throttle never stops them, the queue stays full.
    let looping = true;
    let busy = 0;
    let address = 0;
    const loop = async () => {
      while (looping) {
        const n = ++address;
        const { status } = await signUp(freshEmail(), `127.1.${n >> 8}.${n & 255}`);
        if (status === 429) {
          busy++;
          await new Promise((r) => setTimeout(r, 20));
        }
      }
    };
    const loops = Array.from({ length: 80 }, loop);
    await new Promise((r) => setTimeout(r, 300));
    const signIns: number[] = [];
    for (let round = 0; round < 5; round++) {
      const answers = await Promise.all(Array.from({ length: 4 }, () => signIn(email, 'secret12')));
      signIns.push(...answers.map((a) => a.status));
    }
    looping = false;
    await Promise.all(loops);
    expect(busy).toBeGreaterThan(0);
    expect(signIns).toEqual(Array(20).fill(200));
  }, 90_000);
});

describe('sign-in', () => {
  it('lets the owner in, slowed, after wrong passwords for his e-mail from ten other addresses', async () => {
    const email = freshEmail();
    expect((await signUp(email)).status).toBe(200);
    for (let i = 0; i < 10; i++) expect((await signIn(email, `faux-${i}`, `127.0.2.${i + 1}`)).status).toBe(400);
    const started = Date.now();
    const owner = await signIn(email.toUpperCase(), 'secret12', '127.0.3.1');
    expect(owner.status).toBe(200);
    expect(owner.body.access_token).toBeTruthy();
    expect(Date.now() - started).toBeGreaterThanOrEqual(1500);
    // A guess from yet another address is checked as slowly and still told wrong, not let through.
    expect((await signIn(email, 'faux-encore', '127.0.3.2')).status).toBe(400);
  });

  it('refuses an address that failed ten times for an e-mail, the right password included, and only for it', async () => {
    const email = freshEmail();
    expect((await signUp(email)).status).toBe(200);
    for (let i = 0; i < 10; i++) expect((await signIn(email, `faux-${i}`, '127.0.4.1')).status).toBe(400);
    const guesser = await signIn(email, 'secret12', '127.0.4.1');
    expect(guesser.status).toBe(429);
    expect(guesser.retryAfter).toBeGreaterThan(0);
    expect((await signIn(email, 'secret12', '127.0.4.2')).status).toBe(200);
  });
});
