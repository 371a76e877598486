import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
await page.setContent('<canvas id="cv" width="1920" height="1080"></canvas>');
console.log(await page.evaluate(async () => {
  const ctx = document.querySelector('#cv').getContext('2d');
  const src = document.createElement('canvas'); src.width = 2240; src.height = 1400;
  const s = src.getContext('2d'); s.fillStyle = 'rgba(200,100,50,.5)'; s.fillRect(0, 0, 2240, 1400);
  const bmp = await createImageBitmap(src);
  const off = new OffscreenCanvas(2240, 1400); const o = off.getContext('2d'); o.fillStyle = 'rgba(200,100,50,.5)'; o.fillRect(0, 0, 2240, 1400);
  const res = {};
  for (const [name, img] of [['canvas', src], ['bitmap', bmp], ['offscreen', off], ['canvas', src], ['bitmap', bmp]]) {
    const t = [];
    for (let k = 0; k < 200; k++) { ctx.fillStyle = '#222'; ctx.fillRect(0, 0, 1920, 1080); ctx.getImageData(0, 0, 1, 1); const t0 = performance.now(); ctx.drawImage(img, 160, 160, 1920, 1080, 0, 0, 1920, 1080); ctx.getImageData(0, 0, 1, 1); t.push(performance.now() - t0); }
    t.sort((a, b) => a - b); res[name] = [t[100].toFixed(2), t[190].toFixed(2)];
  }
  return res;
}));
await browser.close();
