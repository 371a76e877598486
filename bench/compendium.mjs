// Times the compendium on the built page in headless Chromium: the first opening of "Sorts" (the
// spells file fetched, parsed and 60 cards drawn), then one keystroke in the search field to the
// redrawn list over the 319 spells, the 578 items and the 335 creatures offered (15 built-in, 320
// SRD), as mean and 95th percentile. Each keystroke types the next prefix of a few real searches.
// Run after `npx vite build`: node bench/compendium.mjs
import { withLocalTable } from './local-table.mjs';
import { sized } from './tiny.mjs';

const RUNS = sized(300, 3);
const WARM_UP = sized(30, 1);

await withLocalTable(async (page) => {
  await page.waitForTimeout(500);
  await page.click('#side [data-tab="beasts"]');

  // From the click to the first cards laid out: fetch, parse and drawing, not the next paint.
  const firstOpen = await page.evaluate(
    () =>
      new Promise((done) => {
        const side = document.querySelector('#side');
        const t0 = performance.now();
        const watch = new MutationObserver(() => {
          if (!document.querySelector('#compList .ccard')) return;
          watch.disconnect();
          document.body.offsetHeight;
          done(performance.now() - t0);
        });
        watch.observe(side, { childList: true, subtree: true });
        document.querySelector('[data-comp="sorts"]').click();
      }),
  );
  // The items file loads once too, before its keystrokes are timed.
  await page.click('[data-comp="objets"]');
  await page.waitForSelector('#compList .ccard');

  const keystrokes = async (tab, field, words) => {
    await page.click(`[data-comp="${tab}"]`);
    await page.waitForSelector(`#${field}`);
    return page.evaluate(
      ({ field, words, runs, warmUp }) => {
        const prefixes = words.flatMap((w) => Array.from({ length: w.length }, (_, i) => w.slice(0, i + 1)));
        const input = document.getElementById(field);
        const samples = [];
        for (let i = 0; i < warmUp + runs; i++) {
          input.value = prefixes[i % prefixes.length];
          const t0 = performance.now();
          input.dispatchEvent(new Event('input', { bubbles: true }));
          document.body.offsetHeight; // the redrawn list laid out
          const dt = performance.now() - t0;
          if (i >= warmUp) samples.push(dt);
        }
        samples.sort((a, b) => a - b);
        const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
        return { mean: +mean.toFixed(2), p95: +samples[Math.floor(samples.length * 0.95)].toFixed(2) };
      },
      { field, words, runs: RUNS, warmUp: WARM_UP },
    );
  };

  const spells = await keystrokes('sorts', 'compSearch', ['boule de feu', 'soins', 'fireball', 'necromancie']);
  const items = await keystrokes('objets', 'compSearch', ['epee', 'corde', 'potion of healing', 'armure']);
  const creatures = await keystrokes('crea', 'beastSearch', ['loup', 'dragon', 'mort-vivant', 'wolf']);
  console.log(`first opening of Sorts: ${firstOpen.toFixed(1)} ms`);
  console.log(`keystroke to redrawn list, spells: mean ${spells.mean} ms, p95 ${spells.p95} ms`);
  console.log(`keystroke to redrawn list, items: mean ${items.mean} ms, p95 ${items.p95} ms`);
  console.log(`keystroke to redrawn list, creatures: mean ${creatures.mean} ms, p95 ${creatures.p95} ms`);
});
