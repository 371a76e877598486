// Times the save and the publication of a large campaign (`largeTable`) in headless Chromium.
// Reports the mean and 95th percentile of `serializeState` and of one publication (parse the
// save, `publicState` for the party's scene, JSON of it).
// Run: node bench/save.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { largeTable } from './large-table.mjs';
import { sized } from './tiny.mjs';

const RUNS = sized(200, 3);
const WARM_UP = sized(20, 1);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ content: await bundle('bench/saveEntry.ts', 'iife') });

  const result = await page.evaluate(({ runs, warmUp, raw }) => {
    const { normalizeTable, serializeState, publicState } = window.saveBench;
    const table = normalizeTable(raw);
    const view = { x: 10, y: 20, s: 1 };

    const time = (work) => {
      for (let n = 0; n < warmUp; n++) work();
      const times = [];
      for (let n = 0; n < runs; n++) {
        const t0 = performance.now();
        work();
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      return { mean: times.reduce((a, b) => a + b, 0) / times.length, p95: times[Math.floor(times.length * 0.95)] };
    };
    const text = serializeState(table, view);
    return {
      characters: text.length,
      publicCharacters: JSON.stringify(publicState(JSON.parse(text))).length,
      stateBytes: new TextEncoder().encode(JSON.stringify({ s: JSON.stringify(publicState(JSON.parse(text))), away: [] })).length,
      save: time(() => serializeState(table, view)),
      publication: time(() => JSON.stringify(publicState(JSON.parse(serializeState(table, view))))),
      publicationAlone: time(() => JSON.stringify(publicState(JSON.parse(text)))),
    };
  }, { runs: RUNS, warmUp: WARM_UP, raw: largeTable() });

  const ms = (v) => v.toFixed(2) + ' ms';
  console.log(`save: ${result.characters} characters; projection: ${result.publicCharacters} characters; ${RUNS} runs each`);
  console.log(`one "state" event: ${result.stateBytes} bytes`);
  console.log(`serializeState: mean ${ms(result.save.mean)}, p95 ${ms(result.save.p95)}`);
  console.log(`publication (parse, publicState, JSON): mean ${ms(result.publicationAlone.mean)}, p95 ${ms(result.publicationAlone.p95)}`);
  console.log(`save then publication: mean ${ms(result.publication.mean)}, p95 ${ms(result.publication.p95)}`);
} finally {
  await browser.close();
}
