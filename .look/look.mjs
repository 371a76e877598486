import { chromium } from 'playwright-core';
import { startStaticServer } from '/work/wt/C1/scripts/static-server.mjs';
const server = await startStaticServer({ root: '/work/wt/C1/dist' });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.on('pageerror', (e) => console.log('PAGEERR', e.message));
  page.on('console', (m) => m.type() === 'error' && console.log('CONSOLE', m.text()));
  await page.addInitScript(() => { window.__tbTest = {}; });
  await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
  await page.waitForFunction(() => !document.querySelector('#app')?.hidden);
  await page.waitForTimeout(400);
  await page.fill('#newName', 'Mira la Rôdeuse');
  await page.selectOption('#newKind', 'pj');
  await page.click('#addRes');
  for (const n of ['Kobold', 'Bandit', 'Gobelin chef', 'Loup', 'Rat', 'Squelette', 'Zombie']) { await page.fill('#newName', n); await page.click('#addRes'); }
  await page.click('#newFolder');
  await page.waitForTimeout(60);
  await page.keyboard.type('Crypte');
  await page.keyboard.press('Enter');
  await page.evaluate(() => { const s = window.__tbTest.state; s.roster[1].folder = s.folders[0].id; s.roster[2].folder = s.folders[0].id; s.tokens[0].thp = 4; s.tokens[2].hp = 0; });
  await page.click('#modeCombat');
  await page.evaluate(() => { const s = window.__tbTest.state; s.order.forEach((e, i) => (e.v = 20 - i)); s.order[1].v = null; });
  await page.click('#nextTurn');
  await page.click('#nextTurn');
  await page.click('[data-tab="fiche"]'); await page.click('[data-tab="group"]');
  await page.waitForTimeout(300);
  await page.screenshot({ path: '/tmp/c1/group.png' });
  console.log(await page.evaluate(() => document.querySelector('#feed')?.innerText.slice(-600)));
} finally { await browser.close(); server.close(); }
