import { defineConfig, type Plugin } from 'vite';

/**
 * Every browser that runs the page reads WOFF2, so the older WOFF copies of the bundled fonts are
 * dropped from the stylesheet and from the output.
 */
function woff2Only(): Plugin {
  return {
    name: 'woff2-only',
    enforce: 'post',
    generateBundle(_options, bundle) {
      for (const [name, output] of Object.entries(bundle)) {
        if (output.type === 'asset' && name.endsWith('.css') && typeof output.source === 'string') {
          output.source = output.source.replace(/,\s*url\([^)]*\.woff\)\s*format\(['"]?woff['"]?\)/g, '');
        } else if (name.endsWith('.woff')) {
          delete bundle[name];
        }
      }
    },
  };
}

/**
 * The local table's first screen writes in the first part of each split face (web/style/fonts):
 * asked for by the page's head, they are in by the start-up's first layout, where the stylesheet
 * alone asks for them only then and, once they come, the page is laid out and the board's token
 * discs are painted a second time. Other addresses show other faces and fetch none of them.
 */
function preloadFirstScreenFonts(): Plugin {
  return {
    name: 'preload-first-screen-fonts',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        const hrefs = Object.values(bundle ?? {})
          .filter((output) => output.type === 'asset' && output.fileName.endsWith('.woff2'))
          .filter((asset) => (asset.type === 'asset' ? asset.originalFileNames : []).some((name) => /(^|\/)style\/fonts\/[\w-]+-normal\.woff2$/.test(name)))
          .map((asset) => `/${asset.fileName}`)
          .sort();
        const script = `(function () {
  if (new URLSearchParams(window.location.search).get('local') !== '1') return;
  ${JSON.stringify(hrefs)}.forEach(function (href) {
    var link = document.createElement('link');
    link.rel = 'preload';
    link.as = 'font';
    link.type = 'font/woff2';
    link.crossOrigin = 'anonymous';
    link.href = href;
    document.head.appendChild(link);
  });
})();`;
        return [{ tag: 'script', children: script, injectTo: 'head' }];
      },
    },
  };
}

// One page, its script bundle and one stylesheet, the backend's client library as a file fetched
// only by the pages that talk to the backend, the features a first paint does not show as files
// fetched when first reached, plus the public files: the shell embeds exactly this.
export default defineConfig({
  root: 'web',
  publicDir: 'public',
  envDir: '..',
  plugins: [woff2Only(), preloadFirstScreenFonts()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    // Each font stays a file of its own: a browser fetches only the faces the shown theme uses,
    // where inlining them all made the stylesheet weigh a megabyte.
    assetsInlineLimit: (file) => (file.endsWith('.woff2') ? false : undefined),
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        manualChunks: (id, { getModuleInfo }) => {
          if (id.includes('/node_modules/@supabase/')) return 'backend-client';
          // What the start-up imports stays in the page's one script. Left alone, the bundler
          // moves the modules that two late-loaded features share with it into a third file,
          // which the start-up would then fetch as well.
          const seen = new Set<string>();
          const loadedAtStartUp = (module: string): boolean => {
            if (module.endsWith('/web/main.ts') || module.includes('modulepreload-polyfill')) return true;
            if (seen.has(module)) return false;
            seen.add(module);
            return (getModuleInfo(module)?.importers ?? []).some(loadedAtStartUp);
          };
          return loadedAtStartUp(id) ? 'index' : undefined;
        },
        // The stylesheet carries the page's name, like the script.
        assetFileNames: (info) =>
          (info.names ?? []).some((n) => n.endsWith('.css')) ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
});
