// Our own server from the build, started on a free loopback port for a benchmark.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { resolve } from 'node:path';

export const SERVER = 'build/server/tessarine-server';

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
