import { defineConfig } from 'vitest/config';

// Conformance of the self-hosted backend, driven by the real client library.
export default defineConfig({
  test: {
    include: ['server/conformance/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['server/conformance/global-setup.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: true,
    maxWorkers: 2,
  },
});
