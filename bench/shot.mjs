// Saves a picture of the vision layers on the crypt, for a look by eye. Run: node bench/shot.mjs out.png
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1216, height: 960 } });
await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
await page.addScriptTag({ content: await bundle('web/e2e/visionHarness.ts', 'iife') });
await page.evaluate(() => {
  const h = window.harness;
  h.fillDemoCrypt();
  h.state.fog = true;
  h.state.tokens = [{ id: 1, name: 'A', color: '#2f5aa8', x: 5, y: 6, size: 1, hp: 5, max: 5, init: 0, vision: 9, hidden: false, pj: true }];
  h.invalidateGeometry();
  h.render(1000);
});
await page.screenshot({ path: process.argv[2] ?? 'crypt.png' });
await browser.close();
