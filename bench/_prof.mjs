import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const code = await bundle('web/e2e/visionHarness.ts', 'iife');
for (const V of ['', 'W', 'WC', 'W', '', 'WN']) {
const page = await browser.newPage();
await page.setContent('<!doctype html><html><body></body></html>');
await page.evaluate((V) => { window.__v = V; }, V);
await page.addScriptTag({ content: code });
const r = await page.evaluate((V) => { window.__v = V;
  const h = window.harness; const s = h.state;
  h.fillDemoCrypt(); s.fog = true; s.revealed = { '3,3': 1, '4,3': 1, '10,10': 1 };
  const spots = [[3, 4], [5, 6], [7, 8], [11, 3], [13, 5], [10, 9], [14, 11], [5, 11], [12, 8], [15, 4]];
  s.tokens = spots.slice(0, 6).map(([x,y],i)=>({id:i+1,x,y,size:1,hp:5,vision:i%2?18:9,hidden:false,pj:true}));
  h.invalidateGeometry();
  const rect = { X: -256, Y: -256, W: 1728, H: 1472 };
  for (let i=0;i<5;i++) h.buildFog(rect);
  window.__prof = [];
  for (let n = 0; n < 60; n++) { const t = s.tokens[n % 6]; const [x, y] = spots[(n + 3) % spots.length]; t.x = x + (n % 3) * 0.25; t.y = y; h.buildFog(rect); }
  const med = (k) => { const a = window.__prof.map(p=>p[k]).sort((a,b)=>a-b); return a[a.length>>1].toFixed(2); };
  return [med(0), med(1), med(2), med(3)];
}, V);
await page.close();
console.log(V, 'prep, seen, explored, compose:', r.join(' / '));
}
await browser.close();
