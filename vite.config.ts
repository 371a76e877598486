import { defineConfig } from 'vite';

// One page, one script bundle, one stylesheet, plus the public files: the shell embeds exactly this.
export default defineConfig({
  root: 'web',
  publicDir: 'public',
  envDir: '..',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
});
