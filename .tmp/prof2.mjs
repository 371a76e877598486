import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';
const server = await startStaticServer({ root: 'dist' });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.addInitScript(() => { localStorage.clear(); Object.assign(window, { __tbTest: {} }); });
await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
const r = await page.evaluate(async () => {
  const { state, routines } = window.__tbTest;
  const hero = state.tokens[0];
  routines.openSheet(hero.id);
  for (const s of document.querySelectorAll('#sheetBody details.sec:not([open]) > summary')) s.click();
  await new Promise((r) => setTimeout(r, 50));
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const t = async (f) => { const a = []; for (let i = 0; i < 80; i++) { const t0 = performance.now(); f(i); a.push(performance.now() - t0); await frame(); } a.sort((x, y) => x - y); return [a[40].toFixed(2), a[76].toFixed(2)]; };
  const body = document.querySelector('#sheetBody');
  const html = body.innerHTML;
  return {
    win: await t((i) => { hero.hp = 10 + (i % 7); routines.renderSheetWindow(); }),
    inner: await t((i) => { body.innerHTML = html + (i % 2 ? ' ' : ''); }),
    innerLayout: await t((i) => { body.innerHTML = html + (i % 2 ? ' ' : ''); void body.offsetHeight; }),
    noop: await t(() => {}),
  };
});
console.log(r);
await browser.close(); server.close();
