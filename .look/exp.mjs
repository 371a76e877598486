import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
await page.setContent('<canvas id="cv" width="1920" height="1080"></canvas>');
const r = await page.evaluate(() => {
  const ctx = document.querySelector('#cv').getContext('2d');
  let seed = 7; const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const strokes = [];
  for (let i = 0; i < 40; i++) { const pts = []; let x = rnd() * 1216, y = rnd() * 960, h = rnd() * 6.28; for (let k = 0; k < 200; k++) { h += (rnd() - 0.5) * 0.5; x += Math.cos(h) * 5; y += Math.sin(h) * 5; pts.push(Math.round(x), Math.round(y)); } strokes.push(pts); }
  const cols = ['#c4524a', '#e7c77c', '#f2ede0', '#6a9be0'];
  const path = (pts) => { ctx.moveTo(pts[0], pts[1]); for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]); };
  const modes = {
    each: () => { strokes.forEach((p, i) => { ctx.beginPath(); path(p); ctx.strokeStyle = cols[i % 4]; ctx.stroke(); }); },
    batched: () => { for (let c = 0; c < 4; c++) { ctx.beginPath(); strokes.forEach((p, i) => { if (i % 4 === c) path(p); }); ctx.strokeStyle = cols[c]; ctx.stroke(); } },
    noshadow: () => { ctx.shadowBlur = 0; strokes.forEach((p, i) => { ctx.beginPath(); path(p); ctx.strokeStyle = cols[i % 4]; ctx.stroke(); }); },
    manualshadow: () => { ctx.shadowBlur = 0; for (let c = 0; c < 4; c++) {} ctx.beginPath(); strokes.forEach((p) => path(p)); ctx.strokeStyle = 'rgba(0,0,0,.3)'; ctx.lineWidth = 8; ctx.stroke(); ctx.lineWidth = 4; strokes.forEach((p, i) => { ctx.beginPath(); path(p); ctx.strokeStyle = cols[i % 4]; ctx.stroke(); }); },
  };
  const out = {};
  for (const [name, fn] of Object.entries(modes)) {
    const t = [];
    for (let k = 0; k < 60; k++) {
      ctx.setTransform(1,0,0,1,0,0); ctx.shadowBlur = 0; ctx.fillStyle = '#222'; ctx.fillRect(0, 0, 1920, 1080); ctx.getImageData(0, 0, 1, 1);
      ctx.lineWidth = 4; ctx.lineCap = 'round'; ctx.lineJoin = 'round'; ctx.shadowColor = 'rgba(0,0,0,.6)'; ctx.shadowBlur = 4;
      const t0 = performance.now(); fn(); ctx.getImageData(0, 0, 1, 1); t.push(performance.now() - t0);
    }
    t.sort((a, b) => a - b); out[name] = [t[30].toFixed(1), t[57].toFixed(1)];
  }
  return out;
});
console.log(r); await browser.close();
