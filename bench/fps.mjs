// Frames the page really shows on the local table: the demonstration crypt at 1440 × 900 with its
// eight torches lit and the fog on, one player character. Counts requestAnimationFrame callbacks
// over 10 s twice: the board left alone, then panned by the middle button back and forth.
// Run after `npx vite build`: node bench/fps.mjs (BENCH_SECONDS=n to change the span,
// BENCH_SHOT=file.png also saves a screenshot of the idle board, BENCH_FOG=0 for the fog off,
// BENCH_CSS='…' adds a style rule, e.g. to weigh an effect by turning it off, BENCH_DIST=dir serves
// another build, e.g. one made before a change, BENCH_VFX=key leaves a lasting zone of that effect on
// the board, e.g. toile, BENCH_CHAT=n fills the chat with n lines, BENCH_VIEWPORT=1280x720 another
// size of the page; --tiny runs 1 s each). Beside the frames, the processor time all of the
// browser's processes spent, per second and per frame shown, steadier than frames on a loaded machine.
import { readFileSync, readdirSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { startStaticServer } from '../scripts/static-server.mjs';
import { sized } from './tiny.mjs';

const SECONDS = Number(process.env.BENCH_SECONDS ?? sized(10, 1));
const [WIDTH, HEIGHT] = (process.env.BENCH_VIEWPORT ?? '1440x900').split('x').map(Number);
const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const IDLE_GOAL = 58;
const PAN_GOAL = 50;

const table = {
  tokens: [{ id: 1, name: 'Aldric', color: '#2f5aa8', x: 5, y: 6, size: 1, hp: 5, max: 5, init: 0, vision: 9, hidden: false, pj: true }],
  nextId: 2,
  // Null vision lists are filled with the demonstration crypt, torches included.
  maps: null,
  walls: null,
  doors: null,
  sources: null,
  lights: true,
  fog: process.env.BENCH_FOG !== '0',
  marks: process.env.BENCH_VFX ? [{ id: 'vbench', kind: 'vfx', sh: 'circle', fx: process.env.BENCH_VFX, x: 448, y: 448, ex: 576, ey: 448 }] : [],
};

/** Chat lines kept in the browser's storage: messages and rolls, alike in turn. */
const chat = Array.from({ length: Number(process.env.BENCH_CHAT ?? 0) }, (_, i) =>
  i % 2
    ? { type: 'roll', t: 1_700_000_000_000 + i, sp: { sid: 1, name: 'Aldric', color: '#2f5aa8' }, title: 'Attaque', parts: [{ label: 'Toucher', total: 14, dice: [{ f: 20, v: 11, kept: true }], nat: 11, detail: '1d20 + 3' }] }
    : { type: 'msg', t: 1_700_000_000_000 + i, sp: { sid: 1, name: 'Aldric', color: '#2f5aa8' }, text: `On avance prudemment dans la crypte, ligne ${i}.` },
);

const CLOCK_TICKS_PER_SECOND = 100;

/** Processor milliseconds spent so far by this script's descendants, the browser's processes (Linux). */
function browserCpuMs() {
  const root = process.pid;
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(name), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // The process ended while the list was read.
    }
  }
  let ticks = 0;
  for (const [pid, stat] of stats) {
    for (let p = stat.ppid, hops = 0; p > 1 && hops < 64; p = stats.get(p)?.ppid ?? 0, hops++) {
      if (p === root) {
        ticks += stat.ticks;
        break;
      }
    }
  }
  return (ticks * 1000) / CLOCK_TICKS_PER_SECOND;
}

/** Counts the frames the page gets while `act` runs until `SECONDS` have passed, and the longest gap. */
async function countFrames(page, act) {
  await page.evaluate(() => {
    const seen = { frames: 0, longest: 0, last: 0, on: true };
    window.__fps = seen;
    const tick = (time) => {
      if (!seen.on) return;
      if (seen.last) seen.longest = Math.max(seen.longest, time - seen.last);
      seen.last = time;
      seen.frames++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const start = Date.now();
  const cpu0 = browserCpuMs();
  await act(start + SECONDS * 1000);
  const cpu = browserCpuMs() - cpu0;
  const seen = await page.evaluate(() => {
    window.__fps.on = false;
    return window.__fps;
  });
  const seconds = (Date.now() - start) / 1000;
  return { fps: seen.frames / seconds, longest: seen.longest, cpuPerSecond: cpu / seconds, cpuPerFrame: cpu / Math.max(1, seen.frames) };
}

const server = await startStaticServer({ root: process.env.BENCH_DIST ?? 'dist' });
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'] });
try {
  const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT } });
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.addInitScript(([t, c]) => {
    localStorage.setItem('tb-state-v4', t);
    if (c !== '[]') localStorage.setItem('tb-chat-v1', c);
  }, [JSON.stringify(table), JSON.stringify(chat)]);
  await page.goto(`http://127.0.0.1:${server.address().port}/?local=1`);
  await page.waitForFunction(() => {
    const cv = document.querySelector('#cv');
    return !!cv && !document.querySelector('#app')?.hidden && cv.width !== 300;
  });
  await page.evaluate(() => document.fonts.ready);
  if (process.env.BENCH_CSS) await page.addStyleTag({ content: process.env.BENCH_CSS });
  await page.waitForTimeout(1000);
  if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });

  const idle = await countFrames(page, (end) => page.waitForTimeout(end - Date.now()));

  const box = await page.locator('#cv').boundingBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  // The page's first press readies the dice sounds' audio context, which takes a second or more
  // in a browser without a sound card: pressed once before counting, so that the panning figure
  // is the panning's own.
  await page.mouse.move(cx, cy);
  await page.mouse.down({ button: 'middle' });
  await page.mouse.up({ button: 'middle' });
  await page.waitForTimeout(500);
  const pan = await countFrames(page, async (end) => {
    await page.mouse.move(cx, cy);
    await page.mouse.down({ button: 'middle' });
    // A slow sweep, 200 px each way, one small step every few milliseconds as a hand would.
    for (let step = 0; Date.now() < end; step++) {
      const phase = (step % 100) / 50;
      const dx = (phase < 1 ? phase : 2 - phase) * 200 - 100;
      await page.mouse.move(cx + dx, cy + dx / 3);
      await page.waitForTimeout(8);
    }
    await page.mouse.up({ button: 'middle' });
  });

  const line = (label, r, goal) =>
    `${label}: ${r.fps.toFixed(1)} frames/s (goal ≥ ${goal}), longest gap ${r.longest.toFixed(0)} ms, ` +
    `processor ${r.cpuPerSecond.toFixed(0)} ms/s, ${r.cpuPerFrame.toFixed(1)} ms/frame`;
  console.log(`local table, crypt, 8 torches, fog ${table.fog ? 'on' : 'off'}, ${chat.length} chat lines, ${WIDTH} × ${HEIGHT}, ${SECONDS} s each:`);
  console.log('  ' + line('idle', idle, IDLE_GOAL));
  console.log('  ' + line('panning', pan, PAN_GOAL));
} finally {
  await browser.close();
  server.close();
}
