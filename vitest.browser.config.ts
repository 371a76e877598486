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
    // What a page shows after a request to our server can take seconds on a loaded machine: a poll
    // waits for the state it expects that long before failing.
    expect: { poll: { timeout: 10_000 } },
  },
});
