// Times one frame of each weather over a 1920×1080 canvas at full intensity: 600 frames each,
// every call followed by a one-pixel readback so that it pays for its own drawing.
// Run: node bench/weather.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { sized } from './tiny.mjs';

const FRAMES = sized(600, 5);
const WIDTH = 1920;
const HEIGHT = 1080;
const TYPES = ['rain', 'storm', 'snow', 'fog', 'embers'];

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent(`<!doctype html><html><body style="margin:0"><canvas id="cv" width="${WIDTH}" height="${HEIGHT}"></canvas></body></html>`);
  await page.addScriptTag({ content: await bundle('bench/weatherEntry.ts', 'iife') });
  const results = await page.evaluate(
    ({ types, frames, width, height }) => {
      const { drawWeather, resetWeather } = window.weatherBench;
      const ctx = document.querySelector('#cv').getContext('2d');
      const rect = { width, height };
      const out = {};
      for (const type of types) {
        resetWeather();
        const weather = { type, k: 1 };
        const times = [];
        for (let f = 0; f < frames + 10; f++) {
          // A dark board under the weather, as the frame leaves it.
          ctx.fillStyle = '#2a2420';
          ctx.fillRect(0, 0, width, height);
          ctx.getImageData(0, 0, 1, 1);
          const start = performance.now();
          drawWeather(ctx, weather, f * 16.7, rect, true);
          ctx.getImageData(0, 0, 1, 1);
          // The first frames build the particles and warm the caches.
          if (f >= 10) times.push(performance.now() - start);
        }
        times.sort((a, b) => a - b);
        out[type] = {
          mean: times.reduce((s, t) => s + t, 0) / times.length,
          p95: times[Math.floor(times.length * 0.95)],
        };
      }
      return out;
    },
    { types: TYPES, frames: FRAMES, width: WIDTH, height: HEIGHT },
  );
  console.log(`drawWeather at ${WIDTH}×${HEIGHT}, k 1, ${FRAMES} frames each (ms per call)`);
  for (const [type, { mean, p95 }] of Object.entries(results)) {
    console.log(`  ${type.padEnd(7)} mean ${mean.toFixed(2)}  p95 ${p95.toFixed(2)}`);
  }
} finally {
  await browser.close();
}
