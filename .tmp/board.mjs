import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';
const server = await startStaticServer({ root: 'dist' });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
page.on('pageerror', (e) => console.log('ERR', e.message));
await page.addInitScript(() => { localStorage.clear(); Object.assign(window, { __tbTest: {} }); });
await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
await page.evaluate(() => {
  const s = window.__tbTest;
  const all = ['prone','poisoned','invisible','stunned','charmed','frightened','grappled','restrained','blinded','deafened','paralyzed','unconscious','concentration','blessed','burning'];
  s.state.tokens.forEach((t, i) => { t.conds = all.slice(i * 3, i * 3 + (i === 4 ? 7 : 3)); });
  s.ui.view.s = 2.2; s.ui.view.x = -200; s.ui.view.y = -400;
});
await page.waitForTimeout(500);
await page.screenshot({ path: process.argv[2], clip: { x: 340, y: 100, width: 700, height: 700 } });
await browser.close(); server.close();
