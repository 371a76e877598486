// Times the marks' layers (`drawMarks` then `drawNotes`) in headless Chromium at 1920×1080 with
// the grid on, the view framing the demonstration crypt, 120 templates covering 1 to 12 cells,
// 40 freehand strokes of 200 points and 10 notes. Each frame reads back one pixel so that it
// pays for its own rasterising. Reports the mean and 95th percentile over 600 frames (goal
// p95 ≤ 4 ms). ONLY=t, s or n (or several) keeps only templates, strokes or notes.
// Run: node bench/marks-render.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { sized } from './tiny.mjs';

const FRAMES = sized(600, 5);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent('<!doctype html><html><body style="margin:0"><canvas id="cv" style="display:block;width:1920px;height:1080px"></canvas></body></html>');
  await page.addScriptTag({ content: await bundle('bench/marksEntry.ts', 'iife') });
  const times = await page.evaluate(([frames, ONLY]) => {
    const h = window.marksBench;
    const canvas = document.querySelector('#cv');
    canvas.width = 1920;
    canvas.height = 1080;
    const ctx = h.bindCanvas(canvas);
    // A fixed sequence, so that every run draws the same marks.
    let seed = 7;
    const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const CELL = 64;
    const COLS = 19;
    const ROWS = 15;
    const inks = ['#c4524a', '#e7c77c', '#f2ede0', '#6a9be0'];
    const marks = [];
    // Templates covering 1 to 12 cells, as a table uses them: a length is drawn until the
    // template, snapped like the tool does, covers a number of cells in that range.
    const covered = (m) => {
      let n = 0;
      for (let c = -30; c < 50; c++) for (let r = -30; r < 50; r++) if (h.templateContains(m, (c + 0.5) * CELL, (r + 0.5) * CELL)) n++;
      return n;
    };
    while (marks.length < 120) {
      const kind = ['circle', 'cone', 'line'][marks.length % 3];
      const o = h.templateOrigin(kind, { x: rnd() * COLS * CELL, y: rnd() * ROWS * CELL }, true);
      const a = rnd() * Math.PI * 2;
      const d = (1 + rnd() * 11) * CELL;
      const e = h.templateEnd(o, { x: o.x + Math.cos(a) * d, y: o.y + Math.sin(a) * d }, true);
      const m = { id: `t${marks.length}`, kind, x: o.x, y: o.y, ex: e.x, ey: e.y, color: inks[marks.length % 4] };
      const n = covered(m);
      if (n >= 1 && n <= 12) marks.push(m);
    }
    // Freehand strokes: the tool keeps a point every few pixels along a wandering line.
    for (let i = 0; i < 40; i++) {
      const pts = [];
      let x = rnd() * COLS * CELL;
      let y = rnd() * ROWS * CELL;
      let heading = rnd() * Math.PI * 2;
      for (let k = 0; k < 200; k++) {
        heading += (rnd() - 0.5) * 0.5;
        x += Math.cos(heading) * 5;
        y += Math.sin(heading) * 5;
        pts.push(Math.round(x), Math.round(y));
      }
      marks.push({ id: `s${i}`, kind: 'draw', pts, color: inks[i % 4] });
    }
    for (let i = 0; i < 10; i++) marks.push({ id: `n${i}`, kind: 'note', x: rnd() * COLS * CELL, y: rnd() * ROWS * CELL, text: `Note secrète numéro ${i}` });
    const only = ONLY;
    h.state.marks = only ? marks.filter((m) => only.includes(m.id[0])) : marks;
    h.state.grid = true;
    // The entry framing of the crypt in a 1920×1080 board.
    const s = Math.min(1920 / (COLS * CELL), 1080 / (ROWS * CELL)) * 0.92;
    Object.assign(h.ui.view, { s, x: (1920 - COLS * CELL * s) / 2, y: (1080 - ROWS * CELL * s) / 2 });
    const frame = () => {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = '#2a2119';
      ctx.fillRect(0, 0, 1920, 1080);
      ctx.getImageData(0, 0, 1, 1);
      const t0 = performance.now();
      ctx.save();
      ctx.translate(h.ui.view.x, h.ui.view.y);
      ctx.scale(s, s);
      h.drawMarks(ctx);
      h.drawNotes(ctx);
      ctx.restore();
      ctx.getImageData(0, 0, 1, 1);
      return performance.now() - t0;
    };
    for (let i = 0; i < 30; i++) frame();
    return Array.from({ length: frames }, frame);
  }, [FRAMES, process.env.ONLY ?? '']);
  const sorted = [...times].sort((a, b) => a - b);
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  const p95 = sorted[Math.ceil(0.95 * sorted.length) - 1];
  console.log(`drawMarks + drawNotes over ${times.length} frames: mean ${mean.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms (goal p95 ≤ 4 ms)`);
  if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
} finally {
  await browser.close();
}
