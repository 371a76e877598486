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
  routines.openSheet(state.tokens[0].id);
  for (const s of document.querySelectorAll('#sheetBody details.sec:not([open]) > summary')) s.click();
  await new Promise((r) => setTimeout(r, 50));
  const t = (f) => { const a = []; for (let i = 0; i < 60; i++) { const t0 = performance.now(); f(); a.push(performance.now() - t0); } a.sort((x, y) => x - y); return [a[30].toFixed(2), a[57].toFixed(2)]; };
  const body = document.querySelector('#sheetBody');
  const size = body.innerHTML.length;
  const before = t(() => { body.innerHTML = body.innerHTML; void body.scrollTop; });
  let removed = 0;
  for (const sheet of document.styleSheets) { const walk = (list) => { for (let i = list.length - 1; i >= 0; i--) { const rule = list[i]; if (rule.cssRules) walk(rule.cssRules); if (rule.selectorText && rule.selectorText.includes(':has')) { list === sheet.cssRules ? sheet.deleteRule(i) : rule.parentRule.deleteRule(i); removed++; } } }; try { walk(sheet.cssRules); } catch (e) {} }
  const afterHas = t(() => { body.innerHTML = body.innerHTML; void body.scrollTop; });
  const dock = document.querySelector('#sdName');
  const trivial = t(() => { dock.textContent = String(Math.random()); void body.scrollTop; });
  const chat = document.querySelector('#feed');
  const trivial2 = t(() => { chat.dataset.x = String(Math.random()); void body.scrollTop; });
  return { size, before, removed, afterHas, trivial, trivial2, n: document.querySelectorAll('*').length };
  return {
    side: t(() => routines.renderSide()),
    sheetWin: t(() => routines.renderSheetWindow()),
    sheet: t(() => routines.renderSheet()),
    html: t(() => { body.innerHTML = body.innerHTML; }),
    layout: t(() => { body.innerHTML = body.innerHTML; void body.scrollTop; }),
  };
});
console.log(r);
await browser.close(); server.close();
