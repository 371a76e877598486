// From the game master's move to a player's table holding it, on a large campaign (1,000 tokens
// and 5,000 walls on one scene): our server on loopback, the built front end, the game master and
// a player in two Chromium contexts. Each move is written into the game master's table by hand and
// saved through the save entry: no change record says what changed, so the page compares its
// whole projection (a drop's record would spare it that), and none of his views run. It is timed
// from the write until the player's page has taken what the game master published (a whole
// table, one read from the database, or a delta) and its views have followed; the board's frame
// that shows it comes after, at the next animation frame, and is not counted.
// Also prints the bytes that reached the player for each move (channel frames and database
// reads), and the load average, since a loaded machine counts.
// Run after `npx vite build` and the server's build: node bench/publication.mjs [--before DIR]
// With --before, another build of the front end (an earlier version's) runs too, the two in
// alternating rounds, each on a fresh server and campaign.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { largeCampaign } from './large-table.mjs';
import { newUser, startServer } from './ourServer.mjs';
import { sized } from './tiny.mjs';

const TOKENS = sized(1000, 20);
const WALLS = sized(5000, 50);
const MOVES = sized(30, 2);
const ROUNDS = sized(3, 1);
/** Longer than the publication delay: every move is the first of its burst. */
const MOVE_EVERY_MS = 400;
const GOAL_MS = 30;
/** The token moved: the second one, on the board for everyone and owned by nobody. */
const MOVED = 2;

const beforeArg = process.argv.indexOf('--before');
const BUILDS = [
  ...(beforeArg > 0 ? [['before', resolve(process.argv[beforeArg + 1])]] : []),
  ['after', resolve('dist')],
];

/** A signed-in table page; `wire` collects the bytes of what reaches it from the game master. */
async function pageAs(browser, user, address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(([key, session]) => {
    localStorage.setItem(key, session);
    localStorage.setItem('tb-guide', '1');
    Object.assign(window, { __tbTest: {} });
  }, [user.client.auth.storageKey, JSON.stringify(user.session)]);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  const wire = { bytes: 0 };
  page.on('websocket', (socket) => socket.on('framereceived', (frame) => {
    const text = String(frame.payload);
    // A broadcast frame holds the channel's name, then the event's, then its sender and payload.
    if (/camp:[0-9a-f-]{36}(state|delta|refetch)\{/.test(text)) wire.bytes += Buffer.byteLength(frame.payload);
  }));
  page.on('response', async (response) => {
    if (!response.url().includes('/rest/v1/campaigns') || response.request().method() !== 'GET') return;
    wire.bytes += (await response.body().catch(() => Buffer.alloc(0))).length;
  });
  await page.goto(address);
  await page.waitForFunction(() => document.body.classList.contains('intable'), undefined, { timeout: 180_000 });
  return { page, wire };
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

/** One round of one build: a fresh server and campaign, MOVES moves; their latencies and bytes. */
async function round(browser, dist) {
  const folder = mkdtempSync(join(tmpdir(), 'tb-publication-'));
  const server = await startServer(join(folder, 'data'), [], dist);
  try {
    const [gm, player] = await Promise.all([newUser(server.url, 'Maud'), newUser(server.url, 'Aldric')]);
    const table = largeCampaign(TOKENS, WALLS);
    const { data: campaign, error } = await gm.client.from('campaigns').insert({ name: 'Banc', state: table }).select('id,invite').single();
    if (error) throw new Error(error.message);
    await player.client.rpc('join_campaign', { code: campaign.invite });
    const address = `${server.url}/?c=${campaign.id}&debug=1`;
    const gmSide = await pageAs(browser, gm, address);
    const playerSide = await pageAs(browser, player, address);
    const shown = table.tokens.filter((token) => !token.hidden).length;
    await playerSide.page.waitForFunction((n) => window.__tbTest.state.tokens.length === n, shown, { timeout: 180_000 });
    // The player's page notes when what it took first holds each position, keyed by its column.
    await playerSide.page.evaluate((id) => {
      const { routines, state } = window.__tbTest;
      window.arrivals = {};
      for (const name of ['applyStateDelta', 'applyRemoteState']) {
        const original = routines[name];
        if (!original) continue;
        routines[name] = (...args) => {
          const out = original(...args);
          const token = state.tokens.find((t) => t.id === id);
          if (token) window.arrivals[token.x] ??= performance.timeOrigin + performance.now();
          return out;
        };
      }
    }, MOVED);
    await new Promise((done) => setTimeout(done, 1_000));

    const latencies = [];
    const bytes = [];
    for (let n = 1; n <= MOVES; n++) {
      const x = 100 + n;
      const before = playerSide.wire.bytes;
      const sent = await gmSide.page.evaluate(([id, x]) => {
        const at = performance.timeOrigin + performance.now();
        // The table written by hand, then saved: the page compares its whole projection, which a
        // drag's own change record would spare it, so this is the slow side of a move.
        const { state, routines } = window.__tbTest;
        state.tokens.find((t) => t.id === id).x = x;
        routines.doSave();
        return at;
      }, [MOVED, x]);
      const arrived = await playerSide.page
        .waitForFunction((x) => window.arrivals[x], x, { polling: 'raf', timeout: 30_000 })
        .then((handle) => handle.jsonValue());
      latencies.push(arrived - sent);
      await new Promise((done) => setTimeout(done, MOVE_EVERY_MS));
      bytes.push(playerSide.wire.bytes - before);
    }
    await gmSide.page.context().close();
    await playerSide.page.context().close();
    return { latencies, bytes };
  } finally {
    server.child.kill('SIGTERM');
    rmSync(folder, { recursive: true, force: true });
  }
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
});
const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');
console.log(`${TOKENS} tokens, ${WALLS} walls, ${MOVES} moves a round, ${ROUNDS} round(s) per build; load average ${load()}`);
const results = new Map(BUILDS.map(([name]) => [name, { latencies: [], bytes: [] }]));
try {
  for (let r = 1; r <= ROUNDS; r++) {
    for (const [name, dist] of r % 2 ? BUILDS : [...BUILDS].reverse()) {
      const { latencies, bytes } = await round(browser, dist);
      results.get(name).latencies.push(...latencies);
      results.get(name).bytes.push(...bytes);
      const sorted = [...latencies].sort((a, b) => a - b);
      console.log(`  round ${r}, ${name}: p50 ${percentile(sorted, 0.5).toFixed(1)} ms, p95 ${percentile(sorted, 0.95).toFixed(1)} ms; load average ${load()}`);
    }
  }
} finally {
  await browser.close();
}
for (const [name, { latencies, bytes }] of results) {
  const sorted = latencies.sort((a, b) => a - b);
  const wire = bytes.sort((a, b) => a - b);
  console.log(
    `${name}: move → player's table p50 ${percentile(sorted, 0.5).toFixed(1)} ms, p95 ${percentile(sorted, 0.95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (goal ≤ ${GOAL_MS} ms); ` +
      `bytes to the player per move: median ${percentile(wire, 0.5)}, max ${wire.at(-1)}`,
  );
}
console.log(`load average at the end ${load()}`);
