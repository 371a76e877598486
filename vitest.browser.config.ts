import { defineConfig } from 'vitest/config';

// Tests that drive Debian's Chromium against the built front end.
export default defineConfig({
  test: {
    include: ['web/e2e/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['web/e2e/global-setup.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: true,
    maxWorkers: 2,
  },
});
