import { existsSync } from 'node:fs';
import { execSync } from 'node:child_process';
import type { AddressInfo } from 'node:net';
import type { TestProject } from 'vitest/node';
// @ts-expect-error plain ES module without types
import { startStaticServer } from '../../scripts/static-server.mjs';

declare module 'vitest' {
  export interface ProvidedContext {
    baseURL: string;
  }
}

// Serves dist/ on loopback for every browser test; builds it first when missing.
export default async function setup(project: TestProject) {
  if (!existsSync('dist/index.html') || process.env.TB_BUILD === '1') {
    execSync('npx vite build', { stdio: 'inherit' });
  }
  const server = await startStaticServer({ root: 'dist' });
  const { port } = server.address() as AddressInfo;
  project.provide('baseURL', `http://127.0.0.1:${port}`);
  return () => new Promise<void>((done) => server.close(() => done()));
}
