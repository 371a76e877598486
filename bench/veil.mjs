// Times one frame of the landing page's veil with 200 embers over a 1440×900 hero: 600 frames,
// the embers topped up to 200 before each, every call followed by a one-pixel readback so that it
// pays for its own drawing.
// Run: node bench/veil.mjs
import { loadavg } from 'node:os';
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { sized } from './tiny.mjs';

const FRAMES = sized(600, 5);
const EMBERS = 200;
const WIDTH = 1440;
const HEIGHT = 900;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent(`<!doctype html><html><body style="margin:0">
<div id="authScreen"><section id="lhero" style="position:relative;width:${WIDTH}px;height:${HEIGHT}px">
<canvas id="embers" style="position:absolute;inset:0;width:100%;height:100%"></canvas>
<div id="lbox" style="position:absolute;left:${WIDTH - 400}px;top:${HEIGHT / 2 - 130}px;width:260px;height:260px"></div>
</section></div></body></html>`);
  await page.addScriptTag({ content: await bundle('bench/veilEntry.ts', 'iife') });
  const result = await page.evaluate(
    ({ frames, embers }) => {
      const { spawnEmber, veilFrame, veilState } = window.veilBench;
      const ctx = document.querySelector('#embers').getContext('2d');
      veilState.target = 1;
      const times = [];
      let t = 1000;
      for (let f = 0; f < frames + 10; f++) {
        while (veilState.parts.length < embers) spawnEmber(f % 2 === 0);
        t += 16.7;
        ctx.getImageData(0, 0, 1, 1);
        const start = performance.now();
        veilFrame(t);
        ctx.getImageData(0, 0, 1, 1);
        if (f >= 10) times.push(performance.now() - start);
      }
      cancelAnimationFrame(veilState.raf);
      times.sort((a, b) => a - b);
      return {
        mean: times.reduce((s, x) => s + x, 0) / times.length,
        p50: times[Math.floor(times.length / 2)],
        p95: times[Math.floor(times.length * 0.95)],
      };
    },
    { frames: FRAMES, embers: EMBERS },
  );
  console.log(`veilFrame at ${WIDTH}×${HEIGHT}, ${EMBERS} embers, ${FRAMES} frames (ms per call)`);
  console.log(`  mean ${result.mean.toFixed(2)}  p50 ${result.p50.toFixed(2)}  p95 ${result.p95.toFixed(2)}`);
  // A loaded machine stretches every figure: the load average shows how much to trust them.
  console.log(`  load average ${loadavg()[0].toFixed(1)}`);
} finally {
  await browser.close();
}
