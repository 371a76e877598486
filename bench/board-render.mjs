// The board's frames on a crowded table: headless Chromium, the demonstration crypt with its eight
// torches and the fog on, 150 tokens with sheets, 50 with portraits, a third with conditions, one
// in ten wearing an animated effect, hit-point rings for everyone. At 1440 × 900 and 1920 × 1080,
// for the board left alone, panned by the middle button, and one token dragged: the frames begun
// and drawn per second and the main thread's processor time on each drawn frame (mean, p50, p95),
// from Chromium's own trace. The frames where nothing changed cost nothing and are left out of the
// times, so that they cannot hide what a drawn frame costs.
// Run after `npx vite build`: node bench/board-render.mjs (--tiny: a few tokens, one small size
// and short runs, to check the script still runs; BENCH_SECONDS=n per run, BENCH_DIST=dir serves
// another build, BENCH_SHOT=file.png saves a screenshot of the idle board at each size)
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';
import { describeFrames, startFrameTrace, stopFrameTrace } from './frameTrace.mjs';
import { TINY } from './tiny.mjs';

const TOKENS = TINY ? 12 : 150;
const PORTRAITS = Math.ceil(TOKENS / 3);
const SECONDS = Number(process.env.BENCH_SECONDS ?? (TINY ? 1 : 4));
const SIZES = TINY ? [[800, 500]] : process.env.BENCH_SIZES ? JSON.parse(process.env.BENCH_SIZES) : [[1440, 900], [1920, 1080]];
const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const GOAL_P95_MS = 12;
const CELL = 64;
const CONDITIONS = ['poisoned', 'prone', 'blessed', 'stunned', 'concentration'];
const EFFECTS = ['feu', 'glace', 'bouclier', 'aura', 'sacre'];

function portrait(i) {
  const hue = (i * 47) % 360;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"><defs><radialGradient id="g"><stop offset="0" stop-color="hsl(${hue},60%,70%)"/><stop offset="1" stop-color="hsl(${hue},50%,25%)"/></radialGradient></defs><rect width="256" height="256" fill="url(#g)"/><circle cx="128" cy="100" r="50" fill="hsl(${hue},30%,85%)"/><rect x="60" y="160" width="136" height="90" rx="40" fill="hsl(${hue},30%,40%)"/></svg>`;
  return 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');
}

function sheet(i) {
  return {
    cls: ['Guerrier', 'Magicien', 'Roublard', 'Clerc'][i % 4], level: (i % 20) + 1, race: 'Elfe', bg: 'Soldat', ac: 12 + (i % 8), speed: 9,
    stats: { for: 10 + (i % 8), dex: 14, con: 12, int: 10, sag: 13, cha: 8 },
    saves: { for: true, con: true },
    attacks: [{ name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' }],
    notes: 'Ancien garde du port.',
  };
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
      // A few player characters see for the fog.
      vision: i < 4 ? 9 : 0,
      hidden: false,
      ...(i < 4 ? { pj: true } : {}),
      sheet: sheet(i),
      ...(i % 3 === 0 ? { conds: CONDITIONS.slice(i % CONDITIONS.length, (i % CONDITIONS.length) + 2) } : {}),
      ...(i % 10 === 5 ? { fx: [EFFECTS[(i / 10) % EFFECTS.length | 0]] } : {}),
      ...(i < PORTRAITS ? { img: portrait(i) } : {}),
    });
  }
  // Null vision lists are filled with the demonstration crypt (map, walls, door, torches) by the
  // table start-up; the crowd fills 15 × 10 cells of it.
  return { tokens, nextId: TOKENS + 1, hpRing: 'all', grid: true, maps: null, walls: null, doors: null, sources: null, lights: true, fog: true };
}

/** Moves the pointer back and forth from `from` while a button is held, in small steps as a hand would. */
async function sweep(page, from, button, end) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down({ button });
  for (let step = 0; Date.now() < end; step++) {
    const phase = (step % 100) / 50;
    const dx = (phase < 1 ? phase : 2 - phase) * 200;
    await page.mouse.move(from.x + dx, from.y + dx / 3);
    await page.waitForTimeout(8);
  }
  await page.mouse.up({ button });
}

const server = await startStaticServer({ root: process.env.BENCH_DIST ?? 'dist' });
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'] });
const table = JSON.stringify(crowdedTable());
let worst = 0;
try {
  for (const [width, height] of SIZES) {
    const page = await browser.newPage({ viewport: { width, height } });
    page.on('pageerror', (err) => console.error('[page error]', err.message));
    await page.addInitScript((t) => {
      localStorage.setItem('tb-state-v4', t);
      window.__tbTest = {};
    }, table);
    await page.goto(base + '/?local=1');
    await page.waitForFunction(() => {
      const cv = document.querySelector('#cv');
      return !!cv && !document.querySelector('#app')?.hidden && cv.width !== 300 && !!window.__tbTest.ui;
    });
    await page.evaluate(() => document.fonts.ready);
    // Let the portraits load and the labels settle before counting.
    await page.waitForTimeout(1500);
    if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT.replace(/(\.png)?$/, `-${width}x${height}.png`) });
    const { board, first } = await page.evaluate(() => {
      const r = document.querySelector('#cv').getBoundingClientRect();
      return { board: { x: r.left, y: r.top, w: r.width, h: r.height }, first: { ...window.__tbTest.ui.view } };
    });
    // The pointer rests over the crowd, so the hovered token is looked up at every frame too.
    const firstToken = { x: board.x + first.x + 2.5 * CELL * first.s, y: board.y + first.y + 2.5 * CELL * first.s };
    const runs = {
      idle: async (end) => {
        await page.mouse.move(firstToken.x + 3 * CELL * first.s, firstToken.y + 2 * CELL * first.s);
        await page.waitForTimeout(end - Date.now());
      },
      panning: (end) => sweep(page, { x: board.x + board.w / 2, y: board.y + board.h / 2 }, 'middle', end),
      'one token dragged': (end) => sweep(page, firstToken, 'left', end),
    };
    console.log(`${TOKENS} tokens, crypt, 8 torches, fog on, ${width} × ${height}, ${SECONDS} s each:`);
    for (const [label, act] of Object.entries(runs)) {
      await startFrameTrace(browser, page);
      await act(Date.now() + SECONDS * 1000);
      const summary = describeFrames(await stopFrameTrace(browser));
      if (Number.isFinite(summary.p95)) worst = Math.max(worst, summary.p95);
      console.log(`  ${label}: ${summary.text}`);
    }
    await page.close();
  }
  console.log(`worst drawn-frame p95: ${worst.toFixed(1)} ms (goal ≤ ${GOAL_P95_MS} ms)`);
} finally {
  await browser.close();
  server.close();
}
