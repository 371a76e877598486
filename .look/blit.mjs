import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
await page.setContent('<canvas id="cv" width="1920" height="1080"></canvas>');
console.log(await page.evaluate(() => {
  const ctx = document.querySelector('#cv').getContext('2d');
  const src = document.createElement('canvas'); src.width = 1920; src.height = 1080;
  const s = src.getContext('2d'); s.fillStyle = 'rgba(200,100,50,.5)'; s.fillRect(0, 0, 1920, 1080);
  const t = [];
  for (let k = 0; k < 200; k++) { ctx.fillStyle = '#222'; ctx.fillRect(0, 0, 1920, 1080); ctx.getImageData(0, 0, 1, 1); const t0 = performance.now(); ctx.drawImage(src, 0, 0); ctx.getImageData(0, 0, 1, 1); t.push(performance.now() - t0); }
  t.sort((a, b) => a - b); return [t[100], t[190]];
}));
await browser.close();
