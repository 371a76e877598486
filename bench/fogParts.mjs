// Cost of a whole fog build by what is revealed (nothing, viewers only, lights only, both), every
// reveal drawn again each time. Run: node bench/fogParts.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { sized } from './tiny.mjs';

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage();
const errors = [];
page.on('console', (message) => {
  if (message.type() === 'error') errors.push(message.text());
});
await page.setContent('<!doctype html><html><body></body></html>');
await page.addScriptTag({ content: await bundle('bench/fogEntry.ts', 'iife') });
const lines = await page.evaluate((builds) => {
  const h = window.fogBench;
  const s = h.state;
  h.fillDemoCrypt(s);
  s.fog = true;
  const lights = s.sources;
  const viewers = [[3, 4], [5, 6], [7, 8], [11, 3], [13, 5], [10, 9]].map(([x, y], i) => ({ id: i + 1, x, y, size: 1, hp: 5, vision: i % 2 ? 18 : 9, hidden: false, pj: true }));
  const rect = { X: -256, Y: -256, W: 1728, H: 1472 };
  const build = () => {
    h.invalidateGeometry();
    h.buildFog(rect);
    h.fogState.fogCanvas.getContext('2d').getImageData(0, 0, 1, 1);
  };
  const time = (label) => {
    for (let i = 0; i < 3; i++) build();
    const t0 = performance.now();
    for (let i = 0; i < builds; i++) build();
    return `${label}: ${((performance.now() - t0) / builds).toFixed(2)} ms`;
  };
  const out = [];
  s.sources = [];
  s.tokens = [];
  out.push(time('nothing revealed'));
  s.tokens = viewers;
  out.push(time('6 viewers, no lights'));
  s.sources = lights;
  s.tokens = [];
  out.push(time('8 lights, no viewers'));
  s.tokens = viewers;
  out.push(time('8 lights, 6 viewers'));
  return out;
}, sized(10, 1));
await browser.close();
if (errors.length) {
  console.error(`fog builds failed: ${errors[0]}`);
  process.exit(1);
}
console.log(lines.join('\n'));
