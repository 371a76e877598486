import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';

declare module 'vitest' {
  export interface ProvidedContext {
    backendUrl: string;
    dataDir: string;
  }
}

const SERVER = 'build/server/tessarine-server';

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as AddressInfo;
      probe.close(() => resolve(port));
    });
  });
}

// Starts the built server on a free loopback port with a fresh data folder.
export default async function setup(project: TestProject) {
  if (!existsSync(SERVER)) throw new Error(`${SERVER} is missing: build it with cmake first`);
  const dataDir = mkdtempSync(join(tmpdir(), 'tb-server-'));
  const dist = join(dataDir, 'dist');
  mkdirSync(dist);
  writeFileSync(join(dist, 'index.html'), '<!doctype html><title>t</title>');
  const port = await freePort();
  const child = spawn(SERVER, ['--port', String(port), '--data', join(dataDir, 'data'), '--dist', dist,
    '--upload-max', String(1024 * 1024)], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise<void>((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
    child.stdout!.on('data', (chunk: Buffer) => {
      if (chunk.toString().includes('server on http')) resolve();
    });
  });
  child.stdout!.resume();
  project.provide('backendUrl', `http://127.0.0.1:${port}`);
  project.provide('dataDir', join(dataDir, 'data'));
  return async () => {
    child.kill('SIGTERM');
    await new Promise((done) => child.once('exit', done));
    rmSync(dataDir, { recursive: true, force: true });
  };
}
