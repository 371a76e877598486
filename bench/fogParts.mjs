// Fog build cost split by what is revealed (no reveals, viewers only, lights only, both). Run: node bench/fogParts.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage();
await page.setContent('<!doctype html><html><body></body></html>');

await page.addScriptTag({ content: await bundle('web/e2e/visionHarness.ts', 'iife') });
const r = await page.evaluate(() => {
  const h = window.harness; const s = h.state;
  h.fillDemoCrypt(); s.fog = true;
  const all = s.sources;
  const toks = [[3,4],[5,6],[7,8],[11,3],[13,5],[10,9]].map(([x,y],i)=>({id:i+1,x,y,size:1,hp:5,vision:i%2?18:9,hidden:false,pj:true}));
  const rect = { X: -256, Y: -256, W: 1728, H: 1472 };
  const time = (label) => { for (let i=0;i<3;i++) h.buildFog(rect); const t0=performance.now(); for (let i=0;i<10;i++) h.buildFog(rect); return label+': '+((performance.now()-t0)/10).toFixed(2); };
  const out = [];
  s.sources = []; s.tokens = []; out.push(time('empty'));
  s.tokens = toks; out.push(time('6 viewers no lights'));
  s.sources = all; s.tokens = []; out.push(time('8 lights no viewers'));
  s.tokens = toks; out.push(time('8 lights 6 viewers'));
  return out;
});
console.log(r.join('\n'));
await browser.close();
