import { chromium } from 'playwright-core';
import { startStaticServer } from '/work/wt/B1/scripts/static-server.mjs';
const server = await startStaticServer({ root: '/work/wt/B1/dist' });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
page.on('pageerror', (e) => console.log('PAGEERR', e.message));
page.on('console', (m) => { if (m.type() === 'error') console.log('CONSOLE', m.text()); });
await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
await page.waitForTimeout(600);
const box = await page.evaluate(() => { const r = document.querySelector('#cv').getBoundingClientRect(); return { l: r.left, t: r.top }; });
async function drag(a, b) { await page.mouse.move(a[0], a[1]); await page.mouse.down(); await page.mouse.move(b[0], b[1], { steps: 8 }); await page.mouse.up(); }
for (const [tool, a, b] of [['cone', [600, 300], [760, 300]], ['circle', [700, 500], [780, 520]], ['line', [500, 600], [520, 750]], ['draw', [850, 250], [950, 350]]]) {
  await page.click(`[data-pt="${tool}"]`);
  await drag(a, b);
}
await page.click('[data-pt="note"]');
await page.mouse.click(900, 600);
await page.waitForFunction(() => document.activeElement?.id === 'noteText'); await page.keyboard.type('Piège à ours');
await page.screenshot({ path: '/tmp/b1/note-editing.png' });
await page.keyboard.press('Enter');
await page.click('[data-pt="ruler"]');
await page.mouse.move(600, 450); await page.mouse.down(); await page.mouse.move(820, 620, { steps: 5 });
await page.click('[data-pt="cone"]').catch(()=>{});
await page.screenshot({ path: '/tmp/b1/marks.png', clip: { x: 450, y: 180, width: 600, height: 600 } });
await page.mouse.up();
console.log(await page.evaluate(() => JSON.stringify(JSON.parse(localStorage.getItem('tb-state-v4')).marks)));
await browser.close(); server.close();
