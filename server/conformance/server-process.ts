import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer, type AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const SERVER = 'build/server/tessarine-server';
const TEST_SIGNUP_LIMIT = 1_000_000;

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as AddressInfo;
      probe.close(() => resolve(port));
    });
  });
}

export interface ServerFolder {
  root: string;
  dist: string;
  dataDir: string;
}

// A fresh folder for a server of its own: a one-page front end in `dist`, the database to be made in `dataDir`.
export function serverFolder(prefix: string): ServerFolder {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const dist = join(root, 'dist');
  mkdirSync(dist);
  writeFileSync(join(dist, 'index.html'), '<!doctype html><title>t</title>');
  return { root, dist, dataDir: join(root, 'data') };
}

export interface RunningServer {
  child: ChildProcess;
  url: string;
}

// Starts the built server on a loopback port and resolves once it listens; `wrapper` runs it under another
// command (prlimit, say).
export async function startServer(port: number, dataDir: string, dist: string, extra: string[] = [],
  wrapper: string[] = []): Promise<RunningServer> {
  if (!existsSync(SERVER)) throw new Error(`${SERVER} is missing: build it with cmake first`);
  // Tests sign up far more users from one address than anyone would; a test's own flags come later and win.
  const args = [...wrapper.slice(1), SERVER, '--port', String(port), '--data', dataDir, '--dist', dist,
    '--signup-limit', String(TEST_SIGNUP_LIMIT), ...extra];
  const child = spawn(wrapper[0] ?? SERVER, wrapper.length ? args : args.slice(1), { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise<void>((resolve, reject) => {
    const early = (code: number | null) => reject(new Error(`server exited with ${code}`));
    child.once('exit', early);
    child.stdout!.on('data', (chunk: Buffer) => {
      if (!chunk.toString().includes('server on http')) return;
      child.off('exit', early);
      resolve();
    });
  });
  child.stdout!.resume();
  return { child, url: `http://127.0.0.1:${port}` };
}

export async function stopServer(server: RunningServer, signal: NodeJS.Signals = 'SIGTERM'): Promise<void> {
  if (server.child.exitCode !== null || server.child.signalCode !== null) return;
  const exited = new Promise((done) => server.child.once('exit', done));
  server.child.kill(signal);
  await exited;
}
