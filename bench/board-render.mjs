// Times the board's frame on a crowded table: headless Chromium at 1920×1080, the demonstration
// map, 150 tokens of which 50 with portraits, hit-point rings for everyone and every label shown
// (Alt held). Reports the mean and 95th percentile of the frame callback over 600 frames.
// Run after `npx vite build`: node bench/board-render.mjs (BENCH_SHOT=file.png also saves a screenshot)
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';

const FRAMES = 600;
const TOKENS = 150;
const PORTRAITS = 50;
const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

function portrait(i) {
  const hue = (i * 47) % 360;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"><defs><radialGradient id="g"><stop offset="0" stop-color="hsl(${hue},60%,70%)"/><stop offset="1" stop-color="hsl(${hue},50%,25%)"/></radialGradient></defs><rect width="256" height="256" fill="url(#g)"/><circle cx="128" cy="100" r="50" fill="hsl(${hue},30%,85%)"/><rect x="60" y="160" width="136" height="90" rx="40" fill="hsl(${hue},30%,40%)"/></svg>`;
  return 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');
}

function crowdedTable() {
  const tokens = [];
  for (let i = 0; i < TOKENS; i++) {
    tokens.push({
      id: i + 1,
      name: `Créature ${i + 1}`,
      color: ['#7d2018', '#2f5aa8', '#3f6b4f', '#5b3a7a'][i % 4],
      x: (i % 15) + 2,
      y: Math.floor(i / 15) + 2,
      size: 1,
      hp: (i % 7) + 1,
      max: 7,
      init: 0,
      vision: 0,
      hidden: false,
      ...(i < PORTRAITS ? { img: portrait(i) } : {}),
    });
  }
  // Null vision lists are filled with the demonstration crypt (map, walls, door, torches) by the
  // table start-up; the crowd fills 15 × 10 cells of it.
  return { tokens, nextId: TOKENS + 1, hpRing: 'all', grid: true, maps: null, walls: null, doors: null, sources: null };
}

const server = await startStaticServer({ root: 'dist' });
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.addInitScript((table) => {
    localStorage.setItem('tb-state-v4', table);
    // Every animation-frame callback is the board's frame: time each one.
    const nativeRaf = window.requestAnimationFrame.bind(window);
    window.__frameTimes = [];
    window.requestAnimationFrame = (cb) =>
      nativeRaf((t) => {
        const start = performance.now();
        try {
          cb(t);
        } finally {
          window.__frameTimes.push(performance.now() - start);
        }
      });
  }, JSON.stringify(crowdedTable()));
  await page.goto(base + '/?local=1');
  await page.waitForFunction(() => window.__frameTimes.length > 30);
  // The entry framing fits the crypt, and the crowd stands on it. Alt shows every label, and the
  // pointer rests over the crowd so the hovered token is looked up on every frame too.
  await page.keyboard.down('Alt');
  await page.mouse.move(860, 500);
  // Let the portraits load and the labels fade in before counting.
  await page.waitForTimeout(1500);
  const times = await page.evaluate(
    (frames) =>
      new Promise((done) => {
        const from = window.__frameTimes.length;
        const poll = () =>
          window.__frameTimes.length >= from + frames ? done(window.__frameTimes.slice(from, from + frames)) : setTimeout(poll, 100);
        poll();
      }),
    FRAMES,
  );
  const sorted = [...times].sort((a, b) => a - b);
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  const p95 = sorted[Math.ceil(0.95 * sorted.length) - 1];
  console.log(`renderFrame over ${times.length} frames: mean ${mean.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms (goal p95 < 16.7 ms)`);
  if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
} finally {
  await browser.close();
  server.close();
}
