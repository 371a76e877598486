import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';
import { freePort, startServer, stopServer } from './server-process';

declare module 'vitest' {
  export interface ProvidedContext {
    backendUrl: string;
    dataDir: string;
  }
}

// Starts the built server on a free loopback port with a fresh data folder.
export default async function setup(project: TestProject) {
  const dataDir = mkdtempSync(join(tmpdir(), 'tb-server-'));
  const dist = join(dataDir, 'dist');
  mkdirSync(dist);
  writeFileSync(join(dist, 'index.html'), '<!doctype html><title>t</title>');
  const server = await startServer(await freePort(), join(dataDir, 'data'), dist, ['--upload-max', String(1024 * 1024)]);
  project.provide('backendUrl', server.url);
  project.provide('dataDir', join(dataDir, 'data'));
  return async () => {
    await stopServer(server);
    rmSync(dataDir, { recursive: true, force: true });
  };
}
