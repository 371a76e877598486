// The built page's local table in headless Chromium at 1440 × 900, for the benchmarks that time
// what the page does: `measure` receives the page once the table shows, and its answer is
// returned; the browser and the page's server close afterwards. With `seam`, the page gets the
// test seam; with `fresh`, it starts from empty browser storage (the demonstration table).
// Run after `npx vite build`.
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';

export async function withLocalTable(measure, { seam = false, fresh = false } = {}) {
  const server = await startStaticServer({ root: 'dist' });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    page.on('pageerror', (err) => console.error('[page error]', err.message));
    await page.addInitScript(
      ([withSeam, clear]) => {
        if (clear) localStorage.clear();
        if (withSeam) Object.assign(window, { __tbTest: {} });
      },
      [seam, fresh],
    );
    await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
    await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
    return await measure(page);
  } finally {
    await browser.close();
    server.close();
  }
}
