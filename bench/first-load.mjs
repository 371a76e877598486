// What a first visit costs: the real server serves the built page, Chromium loads `/?local=1`
// with an empty cache (cold), then reloads it (warm). Reports the bytes that crossed the wire
// (the sum of the network events' encodedDataLength, headers included), each request, and the
// time from navigation until the board has drawn.
// Run after `npx vite build` (and the server's cmake build): node bench/first-load.mjs
// [--runs N] repeats the cold load in fresh browser contexts and reports the median board time;
// [--dist DIR] serves another build (an older one, to compare).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { SERVER, startServer as startOurServer } from './ourServer.mjs';

const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const COLD_GOAL = 250 * 1024;
const WARM_GOAL = 5 * 1024;
const BOARD_GOAL_MS = 1000;

const option = (name) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? undefined : process.argv[at + 1];
};
const RUNS = Math.max(1, Number(option('--runs') ?? 1));
const DIST = option('--dist');

async function startServer(dataDir) {
  if (!existsSync(SERVER)) {
    await run('cmake', ['-S', '.', '-B', 'build', '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=RelWithDebInfo']);
    await run('cmake', ['--build', 'build', '-j3', '--target', 'tessarine-server']);
  }
  return startOurServer(dataDir, [], DIST ? resolve(DIST) : undefined);
}

function run(command, args) {
  return new Promise((resolve, reject) => {
    spawn(command, args, { stdio: 'inherit' }).once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${command} exited with ${code}`))));
  });
}

/** Loads the page once through `navigate` and returns what crossed the wire and when the board showed. */
async function measure(page, cdp, navigate) {
  const requests = new Map();
  const onResponse = ({ requestId, response }) => {
    const entry = requests.get(requestId) ?? { bytes: 0 };
    Object.assign(entry, { url: response.url, status: response.status, encoding: response.headers['content-encoding'] ?? response.headers['Content-Encoding'] ?? '' });
    requests.set(requestId, entry);
  };
  const onFinished = ({ requestId, encodedDataLength }) => {
    const entry = requests.get(requestId) ?? { bytes: 0 };
    entry.bytes = encodedDataLength;
    requests.set(requestId, entry);
  };
  cdp.on('Network.responseReceived', onResponse);
  cdp.on('Network.loadingFinished', onFinished);
  const start = Date.now();
  await navigate();
  await page.waitForFunction(() => {
    const cv = document.querySelector('#cv');
    return !!cv && !document.querySelector('#app')?.hidden && cv.getBoundingClientRect().width > 0 && cv.width !== 300;
  }, undefined, { polling: 'raf' });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const boardMs = Date.now() - start;
  // Fonts and late images settle after the first frame; they count too.
  await page.waitForLoadState('networkidle');
  cdp.off('Network.responseReceived', onResponse);
  cdp.off('Network.loadingFinished', onFinished);
  const list = [...requests.values()].filter((r) => r.url && !r.url.startsWith('data:'));
  return { boardMs, bytes: list.reduce((sum, r) => sum + r.bytes, 0), list };
}

/** What kind of resource a path is, by its extension. */
function kindOf(path) {
  const ext = path.split('?')[0].split('.').pop();
  return { js: 'script', css: 'stylesheet', woff2: 'font', png: 'image', webp: 'image', svg: 'image', html: 'page' }[ext] ?? (path.endsWith('/') ? 'page' : 'other');
}

function print(label, result, goal) {
  const kb = (n) => (n / 1024).toFixed(1) + ' KB';
  console.log(`${label}: ${result.bytes} bytes (${kb(result.bytes)}, goal ≤ ${kb(goal)}) in ${result.list.length} requests; board drawn after ${result.boardMs} ms (goal ≤ ${BOARD_GOAL_MS} ms)`);
  const kinds = new Map();
  for (const r of result.list) {
    const kind = kindOf(new URL(r.url).pathname);
    const sum = kinds.get(kind) ?? { bytes: 0, count: 0 };
    kinds.set(kind, { bytes: sum.bytes + r.bytes, count: sum.count + 1 });
  }
  console.log('  ' + [...kinds].map(([kind, { bytes, count }]) => `${kind} ${kb(bytes)} (${count})`).join(', '));
  for (const r of result.list) {
    const path = new URL(r.url).pathname + new URL(r.url).search;
    console.log(`  ${String(r.status).padStart(3)} ${String(r.bytes).padStart(9)}  ${r.encoding.padEnd(3)} ${path}`);
  }
}

const dataDir = mkdtempSync(join(tmpdir(), 'tb-first-load-'));
const server = await startServer(dataDir);
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'] });
/** A page in a context of its own, so that its cache starts empty. */
async function freshPage() {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.clearBrowserCache');
  return { context, page, cdp };
}

try {
  const { page, cdp } = await freshPage();
  const cold = await measure(page, cdp, () => page.goto(`${server.url}/?local=1`));
  const warm = await measure(page, cdp, () => page.reload());
  print('cold load', cold, COLD_GOAL);
  print('warm reload', warm, WARM_GOAL);
  if (RUNS > 1) {
    const times = [cold.boardMs];
    for (let run = 1; run < RUNS; run++) {
      const fresh = await freshPage();
      times.push((await measure(fresh.page, fresh.cdp, () => fresh.page.goto(`${server.url}/?local=1`))).boardMs);
      await fresh.context.close();
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`board drawn, ${RUNS} cold loads: median ${sorted[Math.floor(RUNS / 2)]} ms (${times.join(', ')} ms), goal ≤ ${BOARD_GOAL_MS} ms`);
  }
} finally {
  await browser.close();
  server.child.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}
