// Bytes of one "state" event (the players' projection of the party's scene, as the game master
// publishes it) for the demonstration crypt, as a new local table holds it. Run after
// `npx vite build`:
//   node bench/state-size.mjs
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';
import { bundle } from './bundle.mjs';

const server = await startStaticServer({ root: 'dist' });
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
try {
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
  await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
  await page.waitForFunction(() => (document.querySelector('#cv')?.width ?? 300) !== 300);
  await page.addScriptTag({ content: await bundle('bench/saveEntry.ts', 'iife') });
  const result = await page.evaluate(() => {
    const { serializeState, publicState } = window.saveBench;
    const text = serializeState(window.__tbTest.state, window.__tbTest.ui.view);
    const s = JSON.stringify(publicState(JSON.parse(text)));
    return { save: text.length, projection: s.length, stateBytes: new TextEncoder().encode(JSON.stringify({ s, away: [] })).length };
  });
  console.log(`demonstration crypt: save ${result.save} characters; projection ${result.projection} characters; one "state" event ${result.stateBytes} bytes`);
} finally {
  await browser.close();
  server.close();
}
