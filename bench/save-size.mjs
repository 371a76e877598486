// Measures the local save of the demonstration table ("tb-state-v4", in characters) after two
// moves of a token, after Ctrl+Z and after Ctrl+Y. Run after `npx vite build`:
//   node bench/save-size.mjs
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';

const STATE_KEY = 'tb-state-v4';
const server = await startStaticServer({ root: 'dist' });
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
try {
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  // The test seam hands the page's interface state over, for the board view.
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
  await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
  await page.waitForFunction(() => (document.querySelector('#cv')?.width ?? 300) !== 300);
  await page.waitForTimeout(300);
  const saved = () => page.evaluate((key) => (localStorage.getItem(key) ?? '').length, STATE_KEY);
  const box = await page.locator('#cv').boundingBox();
  /** Drags Aldric (the first token) by whole cells. */
  const moveAldric = async (cells) => {
    const { x, y, s } = await page.evaluate(() => window.__tbTest.ui.view);
    const token = await page.evaluate(() => window.__tbTest.state.tokens.find((t) => t.id === 1));
    const from = { x: box.x + x + (token.x + 0.5) * 64 * s, y: box.y + y + (token.y + 0.5) * 64 * s };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + cells * 64 * s, from.y, { steps: 5 });
    await page.mouse.up();
  };
  await moveAldric(2);
  const first = await saved();
  await page.waitForTimeout(800);
  await moveAldric(-1);
  const second = await saved();
  await page.keyboard.press('Control+z');
  const undone = await saved();
  await page.keyboard.press('Control+y');
  const redone = await saved();
  console.log(JSON.stringify({ first, second, undone, redone }));
} finally {
  await browser.close();
  server.close();
}
