// Our own server from the build, started on a free loopback port for a benchmark.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { resolve } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

export const SERVER = 'build/server/tessarine-server';
const PUBLISHABLE_KEY = 'sb_publishable_tessarine_local';

function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

/** Starts the server on `dataDir`, serving a built front end (ours by default); answers once it listens. */
export async function startServer(dataDir, extraArgs = [], dist = resolve('dist')) {
  const port = await freePort();
  const child = spawn(SERVER, ['--port', String(port), '--data', dataDir, '--dist', dist, ...extraArgs], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((done, fail) => {
    const early = (code) => fail(new Error(`server exited with ${code}`));
    child.once('exit', early);
    child.stdout.on('data', (chunk) => {
      if (!chunk.toString().includes('server on http')) return;
      child.off('exit', early);
      done();
    });
  });
  child.stdout.resume();
  return { child, url: `http://127.0.0.1:${port}` };
}

/** A new account signed up on the server at `url`, with its client, id and session. */
export async function newUser(url, name) {
  const client = createClient(url, PUBLISHABLE_KEY, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket },
  });
  const email = `bench-${Date.now()}-${Math.random().toString(36).slice(2)}@example.test`;
  const { data, error } = await client.auth.signUp({ email, password: 'secret12', options: { data: { name } } });
  if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  return { client, id: data.user.id, session: data.session };
}
