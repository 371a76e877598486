// From the click on "Lever le voile" to the drawn table: our server on loopback serves the built
// page, a signed-in game master goes through the creation wizard in Chromium, and the time from
// the click until the new campaign's board has drawn is taken, RUNS times (goal ≤ 2 s). Prints
// each time, the median, and the load average before and after, since a loaded machine counts.
// Run after `npx vite build` and the server's build: node bench/campaign-open.mjs [--dist DIR]
// [--trace] (another build of the front end, e.g. an earlier version's, to compare; --trace prints
// the first run's timeline: each request and channel message from the click on, to see what waits
// on what).
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import { chromium } from 'playwright-core';
import WebSocket from 'ws';
import { startServer } from './ourServer.mjs';
import { sized } from './tiny.mjs';

const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const PUBLISHABLE_KEY = 'sb_publishable_tessarine_local';
const RUNS = sized(5, 1);
const GOAL_MS = 2000;

const distArg = process.argv.indexOf('--dist');
const DIST = resolve(distArg > 0 ? process.argv[distArg + 1] : 'dist');
const TRACE = process.argv.includes('--trace');

/** Records the page's requests and channel messages, each as milliseconds since `zero()`. */
function watchTimeline(page, zero) {
  const lines = [];
  const at = () => Date.now() - zero();
  const name = (url) => {
    const { pathname, search } = new URL(url);
    return pathname + (pathname.startsWith('/rest/') ? search.slice(0, 60) : '');
  };
  const started = new Map();
  page.on('request', (request) => started.set(request, at()));
  page.on('requestfinished', (request) => {
    lines.push([started.get(request), `${at()}`.padStart(5), `${request.method()} ${name(request.url())}`]);
  });
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) lines.push([at(), '', `page ${name(frame.url())}`]);
  });
  page.on('websocket', (socket) => {
    lines.push([at(), '', 'channel opens']);
    socket.on('framesent', ({ payload }) => lines.push([at(), '', `channel → ${String(payload).slice(0, 70)}`]));
    socket.on('framereceived', ({ payload }) => lines.push([at(), '', `channel ← ${String(payload).slice(0, 70)}`]));
  });
  return lines;
}

function printTimeline(lines, drawnAt) {
  console.log(`timeline of run 1 (ms from the click: start, end, what):`);
  for (const [start, end, what] of [...lines].sort((a, b) => a[0] - b[0])) {
    if (start >= 0 && start <= drawnAt) console.log(`  ${String(start).padStart(5)} ${end.padStart(5)}  ${what}`);
  }
  console.log(`  ${String(drawnAt).padStart(5)}        table drawn`);
}

/** A new game master, signed in through the client library, and where the page keeps his session. */
async function newGameMaster(url) {
  const client = createClient(url, PUBLISHABLE_KEY, {
    auth: { persistSession: false, autoRefreshToken: false },
    // Node 20 has no WebSocket of its own.
    realtime: { transport: WebSocket },
  });
  const email = `bench-${Date.now()}-${process.pid}@example.test`;
  const { data, error } = await client.auth.signUp({ email, password: 'secret12', options: { data: { name: 'Banc' } } });
  if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  return { key: client.auth.storageKey, session: JSON.stringify(data.session) };
}

/** One creation through the wizard: milliseconds from the click to the drawn table. */
async function openOnce(browser, url, gm, n) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(([key, session]) => {
    if (!localStorage.getItem(key)) localStorage.setItem(key, session);
    localStorage.setItem('tb-guide', '1');
  }, [gm.key, gm.session]);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  let start = Infinity;
  const timeline = TRACE && n === 1 ? watchTimeline(page, () => start) : null;
  await page.goto(`${url}/#nouvelle`);
  await page.waitForSelector('#newCamp');
  await page.fill('#newCamp', `Banc ${n}`);
  await page.press('#newCamp', 'Enter');
  await page.click('#wNext');
  await page.click('#wNext');
  await page.waitForSelector('#createCamp:not([hidden])');
  start = Date.now();
  await page.click('#createCamp');
  await page.waitForURL(/\?c=/, { timeout: 60_000 });
  await page.waitForFunction(() => {
    const cv = document.querySelector('#cv');
    return !!cv && !document.querySelector('#app')?.hidden && cv.getBoundingClientRect().width > 0 && cv.width !== 300;
  }, undefined, { polling: 'raf', timeout: 60_000 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const ms = Date.now() - start;
  if (timeline) printTimeline(timeline, ms);
  await context.close();
  return ms;
}

const load = () => loadavg().map((n) => n.toFixed(2)).join(' ');
const dataDir = mkdtempSync(join(tmpdir(), 'tb-campaign-open-'));
const server = await startServer(dataDir, ['--signup-limit', '1000'], DIST);
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'] });
try {
  const loadBefore = load();
  const gm = await newGameMaster(server.url);
  const times = [];
  for (let n = 1; n <= RUNS; n++) times.push(await openOnce(browser, server.url, gm, n));
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`front end: ${DIST}`);
  console.log(`"Lever le voile" to the drawn table, ${RUNS} runs: ${times.join(', ')} ms`);
  console.log(`median ${sorted[Math.floor(RUNS / 2)]} ms (goal ≤ ${GOAL_MS} ms), best ${sorted[0]} ms`);
  console.log(`load average (1, 5, 15 min): before ${loadBefore}, after ${load()} on ${cpus().length} cores`);
} finally {
  await browser.close();
  server.child.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}
