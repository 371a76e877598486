// Bundles a TypeScript entry of the front end into one script for the benchmarks.
import { rolldown } from 'rolldown';
import { writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function bundle(entry, format = 'esm') {
  // Outside Vite there are no build settings: each module falls back to its defaults.
  const build = await rolldown({ input: entry, logLevel: 'silent', transform: { define: { 'import.meta.env': '{}' } } });
  const { output } = await build.generate({ format, name: format === 'iife' ? 'bench' : undefined });
  await build.close();
  return output[0].code;
}

/** Bundles the entry as an ES module on disk and imports it. */
export async function importBundled(entry) {
  const file = join(mkdtempSync(join(tmpdir(), 'tb-bench-')), 'entry.mjs');
  writeFileSync(file, await bundle(entry));
  return import(file);
}
