import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['web/**/*.test.ts', 'bench/**/*.test.ts', 'tools/**/*.test.ts', 'scripts/**/*.test.ts'],
    exclude: ['web/e2e/**', 'node_modules/**'],
    environment: 'happy-dom',
    setupFiles: ['web/test-setup.ts'],
  },
});
