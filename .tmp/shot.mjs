import { chromium } from 'playwright-core';
import { startStaticServer } from '/work/wt/C2/scripts/static-server.mjs';
const server = await startStaticServer({ root: '/work/wt/C2/dist' });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
page.on('pageerror', (e) => console.log('ERR', e.message));
page.on('console', (m) => { if (m.type() === 'error') console.log('CONSOLE', m.text()); });
await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
await page.waitForTimeout(400);
const step = process.argv[3] ?? '';
await page.evaluate(async (step) => {
  const s = window.__tbTest;
  const t = s.state.tokens[0];
  t.conds = ['prone', 'poisoned', 'blessed']; t.condT = { poisoned: 2 };
  document.querySelector('#cv');
  // open through the board's double click route: the routine registry is internal, use the menu
  window.dispatchEvent(new Event('resize'));
}, step);
const ids = await page.evaluate(() => window.__tbTest.state.tokens.map((t) => [t.id, t.name]));
console.log(ids);
// double click the first token
const c = await page.evaluate(() => { const s = window.__tbTest; const t = s.state.tokens[0]; const v = s.ui.view; const r = document.querySelector('#cv').getBoundingClientRect(); return { x: r.left + v.x + (t.x + t.size / 2) * 64 * v.s, y: r.top + v.y + (t.y + t.size / 2) * 64 * v.s }; });
await page.mouse.dblclick(c.x, c.y);
await page.waitForTimeout(500);
if (step) await page.evaluate((step) => eval(step), step);
await page.waitForTimeout(300);
await page.screenshot({ path: process.argv[2] });
await browser.close(); server.close();
