import { rmSync } from 'node:fs';
import type { TestProject } from 'vitest/node';
import { freePort, serverFolder, startServer, stopServer } from './server-process';

declare module 'vitest' {
  export interface ProvidedContext {
    backendUrl: string;
    dataDir: string;
  }
}

// Starts the built server on a free loopback port with a fresh data folder.
export default async function setup(project: TestProject) {
  const { root, dist, dataDir } = serverFolder('tb-server-');
  const server = await startServer(await freePort(), dataDir, dist, ['--upload-max', String(1024 * 1024)]);
  project.provide('backendUrl', server.url);
  project.provide('dataDir', dataDir);
  return async () => {
    await stopServer(server);
    rmSync(root, { recursive: true, force: true });
  };
}
