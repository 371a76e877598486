// Fog builds in headless Chromium on the demonstration crypt with its 8 torches and 6 viewers.
// Run: node bench/fog.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { sized } from './tiny.mjs';

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
// A build that fails leaves the mask opaque quickly: such figures would time nothing.
const errors = [];
page.on('console', (message) => {
  if (message.type() === 'error') errors.push(message.text());
});
await page.setContent('<!doctype html><html><body></body></html>');
await page.addScriptTag({ content: await bundle('bench/fogEntry.ts', 'iife') });

const result = await page.evaluate(({ jumps, redraws }) => {
  const h = window.fogBench;
  const s = h.state;
  h.fillDemoCrypt(s);
  s.fog = true;
  s.revealed = { '3,3': 1, '4,3': 1, '10,10': 1 };
  const spots = [
    [3, 4], [5, 6], [7, 8], [11, 3], [13, 5], [10, 9], [14, 11], [5, 11], [12, 8], [15, 4],
  ];
  s.tokens = spots.slice(0, 6).map(([x, y], i) => ({
    id: i + 1, name: 'T' + i, color: '#2f5aa8', x, y, size: 1, hp: 5, max: 5, init: 0, vision: i % 2 ? 18 : 9, hidden: false, pj: true,
  }));
  h.invalidateGeometry();
  const rect = { X: -256, Y: -256, W: 1728, H: 1472 };
  // Canvas drawing is recorded and rasterised later; reading one pixel of the mask makes each
  // build pay for its own drawing.
  const build = () => {
    h.buildFog(rect);
    h.fogState.fogCanvas.getContext('2d').getImageData(0, 0, 1, 1);
  };
  const timed = (runs, before) => {
    const times = [];
    for (let n = 0; n < runs; n++) {
      before(n);
      const t0 = performance.now();
      build();
      times.push(performance.now() - t0);
    }
    return times;
  };
  for (let i = 0; i < 5; i++) build();
  // A viewer jumps to another room before each build.
  const jump = timed(jumps, (n) => {
    const t = s.tokens[n % 6];
    const [x, y] = spots[(n + 3) % spots.length];
    t.x = x + (n % 3) * 0.25;
    t.y = y;
  });
  // One viewer dragged across a room, a quarter of a cell per build.
  const drag = timed(jumps, (n) => {
    const t = s.tokens[2];
    t.x = 3 + (n % 20) * 0.25;
    t.y = 4 + Math.floor(n / 20);
  });
  // Everything drawn again, as after a door opens.
  const full = timed(redraws, () => h.invalidateGeometry());
  const still = timed(redraws, () => {});
  return { jump, drag, full, still, lights: s.sources.length, viewers: s.tokens.length, mask: [h.fogState.fogCanvas.width, h.fogState.fogCanvas.height] };
}, { jumps: sized(60, 2), redraws: sized(30, 2) });
await browser.close();
if (errors.length) {
  console.error(`fog builds failed: ${errors[0]}`);
  process.exit(1);
}

const stats = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms`;
};
console.log(`buildFog, crypt, ${result.lights} lights, ${result.viewers} viewers, mask ${result.mask.join(' × ')}:`);
console.log(`  a viewer jumps to another room: ${stats(result.jump)}`);
console.log(`  a viewer dragged:               ${stats(result.drag)}`);
console.log(`  everything redrawn:             ${stats(result.full)}`);
console.log(`  nothing moved:                  ${stats(result.still)}`);
