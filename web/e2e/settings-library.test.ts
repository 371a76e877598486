// The game master's settings dialog and the personal library, on our own server and at a local table.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openPage, pngFile, waitForBoard } from './fixture';
import { startRealServer, type RealServer } from './real-server';

interface Seam {
  state: {
    tokens: { id: number; name: string }[];
    roster: { id: number; name: string; x: number; y: number; owner?: string; conds?: unknown[]; hp?: number; size?: number }[];
    maps: { id: string; key?: string; name: string; x: number; y: number; w: number; h: number }[];
    walls: { id: string; x1: number; y1: number; x2: number; y2: number }[];
    doors: { id: string; x1: number; y1: number; x2: number; y2: number; open: boolean }[];
    sources: { id: string }[];
    nextId: number;
    hpRing?: string;
  };
  ui: { selectedMapId: string | null };
  routines: Record<string, (...args: unknown[]) => unknown>;
}

const seam = (page: Page) => page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state);

describe('the settings at a local table', () => {
  it('has no players section, falls back to "Campagne", and stores the hit-point ring choice', async () => {
    const page = await openPage('/?local=1');
    await waitForBoard(page);
    await page.click('#setBtn');
    await page.waitForSelector('#gmSet', { state: 'visible' });
    expect(await page.locator('[data-gs="joueurs"]').isVisible()).toBe(false);
    expect(await page.locator('#gsGeneral').textContent()).toContain('Cette partie est enregistrée seulement dans ce navigateur.');

    await page.click('[data-gs="table"]');
    await page.click('[data-hpring="all"]');
    await page.waitForSelector('[data-hpring="all"][aria-pressed="true"]');
    await page.click('[data-hpring=""]');
    await page.waitForSelector('[data-hpring=""][aria-pressed="true"]');
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tb-state-v4')!).hpRing)).toBeUndefined();

    await page.keyboard.press('Escape');
    await page.waitForSelector('#gmSet', { state: 'hidden' });
    await page.click('#setBtn');
    expect(await page.locator('#gsTitle').textContent()).toBe('Table et discussion');
  });
});

describe('clearing the chat at a local table', () => {
  it('empties the feed and the stored chat, and the toast comes once it is done', async () => {
    const page = await openPage('/?local=1');
    await waitForBoard(page);
    await page.fill('#chatInput', 'Une ligne à effacer');
    await page.press('#chatInput', 'Enter');
    await expect.poll(() => page.locator('#feed').textContent()).toContain('Une ligne à effacer');

    await page.click('#setBtn');
    await page.click('[data-gs="table"]');
    await page.click('#gsClearChat');
    expect(await page.locator('#cTitle').textContent()).toBe('Effacer la discussion ?');
    await page.click('#cYes');
    await expect.poll(() => page.locator('#toast').textContent()).toBe('Discussion effacée');
    const stored = () => page.evaluate(() => (JSON.parse(localStorage.getItem('tb-chat-v1') ?? '[]') as { type: string; html?: string; text?: string }[]).map((m) => m.html ?? m.text));
    expect(await stored()).toEqual(['La discussion a été effacée.']);
    expect(await page.locator('#feed').textContent()).not.toContain('Une ligne à effacer');

    await page.reload();
    await waitForBoard(page);
    expect(await page.locator('#feed').textContent()).toBe('La discussion a été effacée.');
  });
});

describe('the settings and the personal library online', () => {
  let server: RealServer;

  beforeAll(async () => {
    server = await startRealServer();
  });

  afterAll(async () => {
    await server?.stop();
  });

  async function openAsGm(gm: Awaited<ReturnType<RealServer['newUser']>>, campaign: string): Promise<Page> {
    const context = await server.contextAs(gm);
    await context.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    const page = await context.newPage();
    page.on('pageerror', (err) => console.error('[page error]', err.message));
    await page.goto(`${server.url}/?c=${campaign}`);
    await waitForBoard(page);
    return page;
  }

  it('keeps a character and a map saved in one campaign and places them in another', async () => {
    const gm = await server.newUser('Bibliothécaire');
    const first = await server.newCampaign(gm, 'Première table');
    const second = await server.newCampaign(gm, 'Seconde table');

    const page = await openAsGm(gm, first);
    await page.setInputFiles('#mapfile', { name: 'Caverne.png', mimeType: 'image/png', buffer: await pngFile(page, 256, 192) });
    await page.waitForFunction(() => ((window as unknown as { __tbTest: Seam }).__tbTest.state.maps ?? []).length === 1);
    await page.evaluate(() => {
      const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
      const map = state.maps[0];
      state.walls.push({ id: 'w-in', x1: map.x, y1: map.y, x2: map.x + 64, y2: map.y });
      state.walls.push({ id: 'w-out', x1: map.x - 500, y1: map.y - 500, x2: map.x - 400, y2: map.y - 500 });
      state.doors.push({ id: 'd1', x1: map.x + 64, y1: map.y + 64, x2: map.x + 128, y2: map.y + 64, open: true });
      state.roster.push({ id: 40, name: 'Lyra', x: 128, y: 64, owner: 'someone', conds: ['poisoned'], hp: 7, size: 2 } as never);
      void routines.saveCharacterToLibrary(state.roster.at(-1));
    });
    // The chosen map's properties in the workshop offer it to the library.
    if (!(await page.isVisible('#mapEditor'))) await page.click('#editBtn');
    await page.click('#mapList .mi');
    await page.click('#mapLib');
    await expect.poll(() => page.locator('#toast').textContent()).toBe('La carte « Caverne » est dans ta bibliothèque');
    await expect.poll(async () => (await gm.client.from('library').select('kind')).data?.length).toBe(2);

    const other = await openAsGm(gm, second);
    await other.click('#setBtn');
    await other.click('[data-gs="biblio"]');
    await other.waitForSelector('[data-libuse]');
    expect(await other.locator('#gsLib .libc b').allTextContents()).toEqual(['Lyra', 'Caverne']);
    const before = await seam(other);
    await other.locator('.libc', { hasText: 'Lyra' }).locator('[data-libuse]').click();
    await other.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.roster.some((t) => t.name === 'Lyra'));
    await other.locator('.libc', { hasText: 'Caverne' }).locator('[data-libuse]').click();
    await other.waitForSelector('#gmSet', { state: 'hidden' });
    const after = await seam(other);

    const lyra = after.roster.find((t) => t.name === 'Lyra')!;
    expect(lyra).toMatchObject({ id: before.nextId, x: 0, y: 0, conds: [], hp: 7, size: 2 });
    expect(lyra.owner).toBeUndefined();
    expect(after.maps).toHaveLength(1);
    const map = after.maps[0];
    expect(map.key).not.toBe(undefined);
    expect(after.walls.map((w) => [w.x1 - map.x, w.y1 - map.y, w.x2 - map.x])).toEqual([[0, 0, 64]]);
    expect(after.doors.map((d) => [d.x1 - map.x, d.y1 - map.y, d.open, d.id === 'd1'])).toEqual([[64, 64, true, false]]);
  });

  it('lists the members with their presence and owned tokens, and excludes a player', async () => {
    const gm = await server.newUser('Meneuse');
    const player = await server.newUser('Gaston');
    const campaign = await server.newCampaign(gm, 'Portes closes');
    const invite = (await gm.client.from('campaigns').select('invite').eq('id', campaign).single()).data!.invite as string;
    expect((await player.client.rpc('join_campaign', { code: invite })).data).toBe(campaign);

    const page = await openAsGm(gm, campaign);
    const playerContext = await server.contextAs(player);
    await playerContext.addInitScript(() => localStorage.setItem('tb-guide', '1'));
    const playerPage = await playerContext.newPage();
    const closed: string[] = [];
    playerPage.on('websocket', (socket) => {
      socket.on('framereceived', (frame) => {
        if (String(frame.payload).includes('phx_close')) closed.push(String(frame.payload));
      });
    });
    await playerPage.goto(`${server.url}/?c=${campaign}`);
    await waitForBoard(playerPage);
    await page.evaluate((playerId) => {
      const { state } = (window as unknown as { __tbTest: Seam }).__tbTest;
      state.roster.push({ id: 50, name: 'Brindille', x: 0, y: 0, owner: playerId } as never);
    }, player.id);
    await page.click('#setBtn');
    await page.click('[data-gs="joueurs"]');
    const rows = page.locator('#gsPlayers .gsmember');
    // Both present on the campaign's channel.
    await expect.poll(() => rows.locator('.gsdot.on').count(), { timeout: 10_000 }).toBe(2);
    expect(await rows.allInnerTexts()).toEqual([
      expect.stringMatching(/Meneuse \(toi\)\s*Maître du jeu · connecté/),
      expect.stringMatching(/Gaston\s*Joueur · Brindille · connecté/),
    ]);
    expect(await rows.nth(0).locator('[data-kick]').count()).toBe(0);
    expect(await rows.nth(0).locator('.gsdot.on').count()).toBe(1);

    await rows.nth(1).locator('[data-kick]').click();
    expect(await page.locator('#cTitle').textContent()).toBe('Exclure Gaston ?');
    await page.click('#cYes');
    await expect.poll(() => page.locator('#toast').textContent()).toBe('Gaston a été exclu');
    const members = await gm.client.from('members').select('user_id').eq('campaign', campaign);
    expect(members.data!.map((m) => m.user_id)).toEqual([gm.id]);
    expect((await player.client.from('campaigns').select('id').eq('id', campaign)).data).toEqual([]);
    const tokens = await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.roster.map((t) => [t.name, t.owner]));
    expect(tokens).toContainEqual(['Brindille', player.id]);
    // The excluded player's page is put out of the channel at once.
    await expect.poll(() => closed.length, { timeout: 5_000 }).toBeGreaterThan(0);
    await playerContext.close();
  });
});
