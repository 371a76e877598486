// Times `applyRemoteState` on the built page in headless Chromium: a player's page takes the
// projection of the save benchmark's campaign (`largeTable`), as the "state" event brings it.
// Each run applies a freshly parsed copy, with one token moved so the table really changes;
// the parse is not timed. Reports the mean and 95th percentile.
// Run after `npx vite build`: node bench/remote-state.mjs
import { withLocalTable } from './local-table.mjs';
import { importBundled } from './bundle.mjs';
import { largeTable } from './large-table.mjs';
import { sized } from './tiny.mjs';

const RUNS = sized(200, 3);
const WARM_UP = sized(20, 1);

const { normalizeTable, serializeState, publicState } = await importBundled('bench/projectionEntry.ts');
const projection = JSON.stringify(publicState(JSON.parse(serializeState(normalizeTable(largeTable()), { x: 0, y: 0, s: 1 }))));

await withLocalTable(async (page) => {
  await page.waitForTimeout(500);

  const result = await page.evaluate(({ runs, warmUp, text }) => {
    const { session, routines } = window.__tbTest;
    Object.assign(session, { role: 'player', currentUser: { id: 'u1', email: '', name: 'Joueur' } });
    const samples = [];
    for (let i = 0; i < warmUp + runs; i++) {
      const incoming = JSON.parse(text);
      incoming.tokens[i % incoming.tokens.length].x += 1;
      const t0 = performance.now();
      routines.applyRemoteState(incoming);
      const dt = performance.now() - t0;
      if (i >= warmUp) samples.push(dt);
    }
    samples.sort((a, b) => a - b);
    return {
      mean: samples.reduce((a, b) => a + b, 0) / samples.length,
      p95: samples[Math.floor(samples.length * 0.95)],
      tokens: JSON.parse(text).tokens.length,
    };
  }, { runs: RUNS, warmUp: WARM_UP, text: projection });

  const ms = (v) => v.toFixed(2) + ' ms';
  console.log(`projection: ${projection.length} characters, ${result.tokens} tokens; ${RUNS} runs`);
  console.log(`applyRemoteState: mean ${ms(result.mean)}, p95 ${ms(result.p95)}`);
}, { seam: true });
