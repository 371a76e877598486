// A campaign played live on our own server: the game master, a player and a spectator, each in a
// browser context of his own, watched through what their sockets carry.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { newContext, waitForBoard } from './fixture';
import { startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { tokens: Array<Record<string, unknown>>; round: number };
  routines: { doSave(): void; broadcast(event: string, payload: unknown): void };
}

interface Watched {
  page: Page;
  received: string[];
  sent: string[];
}

async function open(context: BrowserContext, address: string): Promise<Watched> {
  await context.addInitScript(() => Object.assign(window, { __tbTest: {} }));
  const page = await context.newPage();
  const watched: Watched = { page, received: [], sent: [] };
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  page.on('websocket', (socket) => {
    socket.on('framereceived', (frame) => void watched.received.push(String(frame.payload)));
    socket.on('framesent', (frame) => void watched.sent.push(typeof frame.payload === 'string' ? frame.payload : `binary:${String(frame.payload)}`));
  });
  await page.goto(address);
  await waitForBoard(page);
  return watched;
}

const tokenNames = (page: Page) =>
  page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.map((t) => t.name));

/** Hides the page as switching to another window does. */
function hidePage(page: Page): Promise<void> {
  return page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

describe('a live campaign', () => {
  let server: RealServer;
  let gm: User;
  let player: User;
  let campaign: string;
  let gmSide: Watched;
  let playerSide: Watched;
  let watcher: Watched;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    server = await startRealServer();
    [gm, player] = await Promise.all([server.newUser('Maud'), server.newUser('Aldric')]);
    campaign = await server.newCampaign(gm, 'La Crypte');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
    await gm.client.from('campaigns').update({ watch_key: `k-${campaign}` }).eq('id', campaign);

    contexts.push(await server.contextAs(gm));
    gmSide = await open(contexts[0], `${server.url}/?c=${campaign}`);
    await gmSide.page.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmSide.page.evaluate((owner) => {
      const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
      seam.state.tokens.push(
        { id: 1, name: 'Vex', owner, x: 2, y: 2, color: '#c33' },
        { id: 2, name: 'Espion', hidden: true, x: 3, y: 3, color: '#333' },
        { id: 3, name: 'Ombre', layer: 'gm', x: 4, y: 4, color: '#333' },
      );
      seam.routines.doSave();
    }, player.id);
  });

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  it('publishes the game master’s table to a player who arrives, without what he hides', async () => {
    contexts.push(await server.contextAs(player));
    playerSide = await open(contexts[1], `${server.url}/?c=${campaign}`);
    // The player's "hello" is answered at once with the live table.
    await expect.poll(() => playerSide.received.some((frame) => frame.includes('state') && frame.includes('Vex')), { timeout: 10_000 }).toBe(true);
    await expect.poll(() => playerSide.page.locator('#whoOn .pchip.on').count()).toBe(2);
    expect(await playerSide.page.locator('#gmAway').isHidden()).toBe(true);
  });

  it('lets a spectator watch public lines and moves, and he sends nothing', async () => {
    contexts.push(await newContext());
    watcher = await open(contexts[2], `${server.url}/?voir=k-${campaign}`);
    await expect.poll(() => watcher.page.evaluate(() => document.body.classList.contains('role-spectator'))).toBe(true);

    await gm.client.from('messages').insert({ campaign, data: { type: 'msg', text: 'Bienvenue à tous', t: Date.now() } });
    await gm.client.from('messages').insert({ campaign, data: { type: 'msg', text: 'Psst, Aldric', t: Date.now() }, to_users: [player.id] });
    await gmSide.page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.broadcast('mv', { id: 1, x: 6, y: 6 }));

    await expect.poll(() => playerSide.page.locator('#feed').textContent()).toContain('Psst, Aldric');
    await expect.poll(() => watcher.received.some((frame) => frame.includes('mv') && frame.includes('"x":6'))).toBe(true);
    await expect.poll(() => watcher.page.locator('#feed').textContent(), { timeout: 15_000 }).toContain('Bienvenue à tous');
    expect(await watcher.page.locator('#feed').textContent()).not.toContain('Psst');

    await watcher.page.keyboard.type('coucou\n');
    // A spectator's socket carries its join and heartbeats, never a broadcast or a presence.
    const quiet = new Set(['phx_join', 'heartbeat', 'access_token', 'phx_leave']);
    expect(watcher.sent.filter((frame) => frame.startsWith('binary:') || !quiet.has((JSON.parse(frame) as unknown[])[3] as string))).toEqual([]);
  });

  it('shows a line posted from the composer to its author and the player, once', async () => {
    await gmSide.page.locator('#chatInput').fill('Lancez l’initiative');
    await gmSide.page.locator('#chatInput').press('Enter');
    for (const side of [gmSide, playerSide]) {
      await expect.poll(() => side.page.locator('#feed').textContent()).toContain('Lancez l’initiative');
    }
    expect(await gmSide.page.locator('#feed').getByText('Lancez l’initiative').count()).toBe(1);
  });

  it('lets a player enter his own initiative, and ignores what he forges', async () => {
    const gmView = () => gmSide.page.evaluate(() => ({ ...(window as unknown as { __tbTest: { ui: { view: Record<string, number> } } }).__tbTest.ui.view }));
    const before = await gmView();
    await playerSide.page.evaluate(
      ([me, gmId]) => {
        const { broadcast } = (window as unknown as { __tbTest: Seam }).__tbTest.routines;
        broadcast('init', { u: gmId, id: 1, v: 3 });
        broadcast('ping', { x: 9000, y: 9000, c: '#fff', n: 'Aldric', f: true });
        broadcast('init', { u: me, id: 1, v: 17 });
      },
      [player.id, gm.id],
    );
    const order = () =>
      gmSide.page.evaluate(() => (window as unknown as { __tbTest: { state: { order: Array<{ id: number; v: number | null }> } } }).__tbTest.state.order);
    await expect.poll(order).toEqual([{ id: 1, v: 17 }]);
    expect(await gmView()).toEqual(before);
  });

  it('writes a change at once when the game master hides his page', async () => {
    await gmSide.page.evaluate(() => {
      const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
      seam.state.round = 7;
      seam.routines.doSave();
    });
    await hidePage(gmSide.page);
    // Well before the five seconds after which the change would be written anyway.
    await expect
      .poll(async () => ((await gm.client.from('campaign_secrets').select('state').eq('campaign', campaign).single()).data?.state as { round?: number })?.round, { timeout: 2_500 })
      .toBe(7);
  });

  it('never hands a player or a spectator a hidden or game-master token', () => {
    for (const side of [playerSide, watcher]) {
      expect(side.received.filter((frame) => frame.includes('Espion') || frame.includes('Ombre'))).toEqual([]);
    }
  });

  it('reloads each side intact', async () => {
    for (const side of [gmSide, playerSide, watcher]) {
      await side.page.reload();
      await waitForBoard(side.page);
    }
    expect((await tokenNames(gmSide.page)).sort()).toEqual(['Espion', 'Ombre', 'Vex']);
    expect(await tokenNames(playerSide.page)).toEqual(['Vex']);
    expect(await tokenNames(watcher.page)).toEqual(['Vex']);
    await expect.poll(() => playerSide.page.locator('#feed').textContent()).toContain('Psst, Aldric');
  });

  it('tells the player when the game master leaves', async () => {
    await gmSide.page.close();
    await expect.poll(() => playerSide.page.locator('#gmAway').isVisible(), { timeout: 15_000 }).toBe(true);
    expect(await playerSide.page.locator('#gmAway').textContent()).toContain('Le maître du jeu n’est pas connecté.');
  });
});
