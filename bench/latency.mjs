// Measures how long a token move takes to reach a player on loopback: our own server, the built
// front end, the game master and two players in three Chromium contexts. Each of 200 moves is sent
// once as an event sent at once and once through the drag's `broadcastMove`, and timed until the
// watching player's page has applied it (its `applyMove` returned): first the game master's moves,
// which he broadcasts directly, then a player's moves of his own token, which go through the
// procedure `send_campaign_event` as on a hosted deployment. Also prints the size of the "state"
// events the watching player received.
// Run after `npx vite build` and the server's build:
//   node bench/latency.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { sized } from './tiny.mjs';
import { newUser, startServer as startOurServer } from './ourServer.mjs';

const MOVES = sized(200, 3);
const MOVE_EVERY_MS = 60;

async function startServer(folder) {
  return startOurServer(join(folder, 'data'));
}

async function pageAs(browser, user, address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const key = user.client.auth.storageKey;
  await context.addInitScript(([k, session]) => {
    localStorage.setItem(k, session);
    Object.assign(window, { __tbTest: {} });
  }, [key, JSON.stringify(user.session)]);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  const stateSizes = [];
  page.on('websocket', (socket) => socket.on('framereceived', (frame) => {
    const text = String(frame.payload);
    if (text.includes('state') && text.includes('"s":')) stateSizes.push(Buffer.byteLength(frame.payload));
  }));
  await page.goto(address);
  await page.waitForFunction(() => document.body.classList.contains('intable'));
  return { page, stateSizes };
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

const folder = mkdtempSync(join(tmpdir(), 'tb-latency-'));
const server = await startServer(folder);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
});
try {
  const [gm, player, mover] = await Promise.all([newUser(server.url, 'Maud'), newUser(server.url, 'Aldric'), newUser(server.url, 'Brune')]);
  const { data: campaign, error } = await gm.client.from('campaigns').insert({ name: 'Banc', state: { setup: { theme: 'fantasy' } } }).select('id,invite').single();
  if (error) throw new Error(error.message);
  for (const member of [player, mover]) await member.client.rpc('join_campaign', { code: campaign.invite });

  const gmSide = await pageAs(browser, gm, `${server.url}/?c=${campaign.id}`);
  await gmSide.page.waitForFunction(() => document.querySelector('#syncState')?.textContent === 'Partie enregistrée');
  await gmSide.page.evaluate((owner) => {
    const seam = window.__tbTest;
    seam.state.tokens.push({ id: 1, name: 'Gobelin', x: 0, y: 0, color: '#5a7' });
    seam.state.tokens.push({ id: 2, name: 'Brune', x: 0, y: 4, color: '#a57', pj: true, owner });
    seam.routines.doSave();
  }, mover.id);
  const playerSide = await pageAs(browser, player, `${server.url}/?c=${campaign.id}`);
  // The player's page notes when each move has been applied, keyed by its column.
  await playerSide.page.evaluate(() => {
    const routines = window.__tbTest.routines;
    const applyMove = routines.applyMove;
    window.moveArrivals = {};
    routines.applyMove = (payload) => {
      applyMove(payload);
      window.moveArrivals[payload.x] = performance.timeOrigin + performance.now();
    };
  });
  const moverSide = await pageAs(browser, mover, `${server.url}/?c=${campaign.id}`);
  await moverSide.page.waitForFunction(() => window.__tbTest.state.tokens.some((t) => t.id === 2));
  await playerSide.page.waitForFunction(() => window.__tbTest.session.currentCampaign && document.querySelectorAll('#whoOn .pchip.on').length === 3);

  // Two roads for the same move: the event sent at once, and the drag's `broadcastMove`, which
  // sends a token's latest position at its next 50 ms tick. Each move has a column of its own.
  let column = 0;
  const measure = async (sender, tokenId, road) => {
    const latencies = [];
    for (let n = 1; n <= MOVES; n++) {
      const x = ++column;
      const sent = await sender.page.evaluate(([x, road, tokenId]) => {
        const seam = window.__tbTest;
        const token = seam.state.tokens.find((t) => t.id === tokenId);
        token.x = x;
        const at = performance.timeOrigin + performance.now();
        if (road === 'drag') seam.routines.broadcastMove(token);
        else seam.routines.broadcast('mv', { id: tokenId, x, y: token.y });
        return at;
      }, [x, road, tokenId]);
      const arrived = await playerSide.page.waitForFunction((x) => window.moveArrivals[x], x, { polling: 'raf', timeout: 5_000 }).then((h) => h.jsonValue());
      latencies.push(arrived - sent);
      await new Promise((done) => setTimeout(done, MOVE_EVERY_MS));
    }
    return latencies.sort((a, b) => a - b);
  };
  const ms = (v) => v.toFixed(1) + ' ms';
  const senders = [
    [gmSide, 1, 'game master → player move, broadcast directly'],
    [moverSide, 2, 'player → player move of his own token, through send_campaign_event'],
  ];
  for (const [sender, tokenId, who] of senders) {
    for (const [road, label] of [['event', 'sent at once'], ['drag', 'through the drag\'s 50 ms tick']]) {
      const latencies = await measure(sender, tokenId, road);
      console.log(`${who}, ${label}, ${MOVES} moves on loopback: p50 ${ms(percentile(latencies, 0.5))}, p99 ${ms(percentile(latencies, 0.99))}, max ${ms(latencies.at(-1))}`);
    }
  }
  console.log(`"state" frames received by the player: ${playerSide.stateSizes.join(', ') || 'none'} bytes`);
} finally {
  await browser.close();
  server.child.kill('SIGTERM');
  rmSync(folder, { recursive: true, force: true });
}
