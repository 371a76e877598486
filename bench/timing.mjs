// Overhead of the diagnostics' timing wrapper, which wraps routines called per frame and per
// token: 10^6 calls of an empty routine, bare and wrapped, best of 5 runs, in Node and in
// headless Chromium. Run: node bench/timing.mjs
import { chromium } from 'playwright-core';
import { bundle, importBundled } from './bundle.mjs';
import { sized } from './tiny.mjs';

const CALLS = sized(1_000_000, 1000);
const RUNS = sized(5, 1);
const ENTRY = 'bench/timingEntry.ts';

/** Nanoseconds a call, bare and wrapped: best run of each. Runs where the tools are, Node or page. */
function measure({ timeFunction, diagnostics }, calls, runs) {
  let sink = 0;
  const empty = (x) => x;
  let wrapped = empty;
  timeFunction('Vide', () => wrapped, (r) => (wrapped = r));
  const time = (routine) => {
    let best = Infinity;
    for (let r = 0; r < runs; r += 1) {
      const start = performance.now();
      for (let i = 0; i < calls; i += 1) sink += routine(i) & 1;
      best = Math.min(best, performance.now() - start);
    }
    return (best * 1e6) / calls;
  };
  const bare = time(empty);
  const timed = time(wrapped);
  // What the wrapper cannot spare: its two clock readings.
  const clocks = time((i) => performance.now() + performance.now() + i);
  return { bare, timed, overhead: timed - bare, clocks, counted: diagnostics.cost.Vide.n, sink };
}

function report(where, m) {
  console.log(`${where}: bare ${m.bare.toFixed(1)} ns, wrapped ${m.timed.toFixed(1)} ns, overhead ${m.overhead.toFixed(1)} ns a call, of which two clock readings ${m.clocks.toFixed(1)} ns (${m.counted} calls counted)`);
}

report('Node', measure(await importBundled(ENTRY), CALLS, RUNS));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
const page = await browser.newPage();
await page.setContent('<!doctype html><html><body></body></html>');
await page.addScriptTag({ content: await bundle(ENTRY, 'iife') });
const inPage = await page.evaluate(
  ([source, calls, runs]) => new Function(`return (${source})`)()(window.bench, calls, runs),
  [measure.toString(), CALLS, RUNS],
);
report('Chromium', inPage);
await browser.close();
