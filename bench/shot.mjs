// Saves a picture of the local table on the demonstration crypt with the fog on and one player
// character, for a look by eye. Run after `npx vite build`: node bench/shot.mjs out.png
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';

const table = {
  tokens: [{ id: 1, name: 'Aldric', color: '#2f5aa8', x: 5, y: 6, size: 1, hp: 5, max: 5, init: 0, vision: 9, hidden: false, pj: true }],
  nextId: 2,
  maps: null,
  walls: null,
  doors: null,
  sources: null,
  fog: true,
};

const server = await startStaticServer({ root: 'dist' });
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript((t) => localStorage.setItem('tb-state-v4', t), JSON.stringify(table));
  await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
  await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
  await page.waitForTimeout(500);
  await page.screenshot({ path: process.argv[2] ?? 'crypt.png' });
} finally {
  await browser.close();
  server.close();
}
