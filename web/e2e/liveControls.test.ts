// The game master's controls that reach the other pages of a live campaign on our own server: a
// player's target, clearing the chat, and the spectator's link; each checked on the other side.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { newContext, tokenCentre, waitForBoard } from './fixture';
import { startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { tokens: Array<{ id: number; name: string; x: number; y: number; hidden?: boolean }> };
  routines: { doSave(): void; broadcast(event: string, payload: unknown): void };
}

interface Side {
  page: Page;
  received: string[];
}

const seamOf = (page: Page) => page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.map((t) => ({ ...t })));
const feedText = (side: Side) => side.page.locator('#feed').textContent();

describe('the game master’s controls seen from the other pages', { timeout: 120_000 }, () => {
  let server: RealServer;
  let gm: User;
  let player: User;
  let other: User;
  let campaign: string;
  let gmSide: Side;
  let playerSide: Side;
  let watcher: Side;
  const contexts: BrowserContext[] = [];

  async function open(context: BrowserContext, address: string): Promise<Side> {
    contexts.push(context);
    await context.addInitScript(() => {
      Object.assign(window, { __tbTest: {} });
      localStorage.setItem('tb-guide', '1');
    });
    const page = await context.newPage();
    const side: Side = { page, received: [] };
    page.on('pageerror', (err) => console.error('[page error]', err.message));
    page.on('websocket', (socket) => socket.on('framereceived', (frame) => void side.received.push(String(frame.payload))));
    await page.goto(address);
    await waitForBoard(page);
    return side;
  }

  beforeAll(async () => {
    server = await startRealServer();
    [gm, player, other] = await Promise.all([server.newUser('Maud'), server.newUser('Aldric'), server.newUser('Sélène')]);
    campaign = await server.newCampaign(gm, 'La Crypte');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    for (const member of [player, other]) await member.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
    await gm.client.from('campaigns').update({ watch_key: `k-${campaign}` }).eq('id', campaign);

    gmSide = await open(await server.contextAs(gm), `${server.url}/?c=${campaign}`);
    await gmSide.page.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmSide.page.evaluate((owner) => {
      const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
      seam.state.tokens.push(
        { id: 1, name: 'Vex', owner, x: 2, y: 2, color: '#c33' } as never,
        { id: 2, name: 'Gobelin', x: 4, y: 3, color: '#3a3' } as never,
        { id: 3, name: 'Ogre', x: 2, y: 5, color: '#a73' } as never,
      );
      seam.routines.doSave();
    }, player.id);
    playerSide = await open(await server.contextAs(player), `${server.url}/?c=${campaign}`);
    await playerSide.page.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.length === 3, null, { timeout: 20_000 });
  });

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  it('shows a spectator who just arrived the game master’s first drag', async () => {
    // A spectator opens on the stored table, which the game master's page writes a few seconds
    // after a change: he arrives once the three tokens are stored.
    const storedTokens = async () => {
      const { data } = await other.client.rpc('spectate', { k: `k-${campaign}` });
      return (data as Array<{ state: { tokens: unknown[] } }>)[0].state.tokens.length;
    };
    await expect.poll(storedTokens, { timeout: 15_000 }).toBe(3);
    watcher = await open(await newContext(), `${server.url}/?voir=k-${campaign}`);
    await expect.poll(() => watcher.page.evaluate(() => document.body.classList.contains('role-spectator'))).toBe(true);
    // Joined on the channel: the game master's next event is the first he hears.
    await expect.poll(() => watcher.received.some((f) => f.includes('phx_reply') && f.includes('"status":"ok"') && f.includes('camp:')), { timeout: 10_000 }).toBe(true);
    await gmSide.page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.broadcast('mv', { id: 2, x: 8, y: 5 }));
    await expect.poll(async () => (await seamOf(watcher.page)).find((t) => t.id === 2), { timeout: 10_000 }).toMatchObject({ x: 8, y: 5 });
  });

  async function target(id: number): Promise<void> {
    const at = await tokenCentre(playerSide.page, id);
    await playerSide.page.mouse.move(at.x, at.y);
    await playerSide.page.keyboard.press('t');
  }

  async function gmMenu(id: number, action: string): Promise<void> {
    const at = await tokenCentre(gmSide.page, id);
    await gmSide.page.mouse.click(at.x, at.y, { button: 'right' });
    await gmSide.page.click(`#tokMenu [data-tm="${action}"]`);
  }

  it('takes a token the game master hides or puts away out of the player’s target chip', async () => {
    const chip = playerSide.page.locator('#targetChip');
    await target(3);
    await expect.poll(() => chip.textContent()).toContain('Cible : Ogre');
    await gmMenu(3, 'hide');
    await expect.poll(() => chip.isHidden(), { timeout: 10_000 }).toBe(true);

    await target(1);
    await expect.poll(() => chip.textContent()).toContain('Cible : Vex');
    await gmMenu(1, 'store');
    await expect.poll(() => chip.isHidden(), { timeout: 10_000 }).toBe(true);
    expect(await chip.textContent()).toBe('');
  });

  it('clears the chat for everyone, whispers between players included, and says so once done', async () => {
    await player.client.from('messages').insert({ campaign, data: { type: 'msg', text: 'Bonjour la table', t: Date.now() } });
    await player.client.from('messages').insert({ campaign, data: { type: 'msg', text: 'Psst, Sélène', t: Date.now() }, to_users: [other.id] });
    for (const side of [gmSide, playerSide, watcher]) await expect.poll(() => feedText(side), { timeout: 15_000 }).toContain('Bonjour la table');

    await gmSide.page.click('#setBtn');
    await gmSide.page.click('[data-gs="table"]');
    await gmSide.page.click('#gsClearChat');
    expect(await gmSide.page.locator('#cTitle').textContent()).toBe('Effacer la discussion ?');
    await gmSide.page.click('#cYes');
    await expect.poll(() => gmSide.page.locator('#toast').textContent()).toBe('Discussion effacée');
    for (const side of [gmSide, playerSide, watcher]) await expect.poll(() => feedText(side), { timeout: 10_000 }).not.toContain('Bonjour');
    // The whisper the game master could not read went too.
    expect((await other.client.from('messages').select('id').eq('campaign', campaign)).data).toEqual([]);
    await playerSide.page.reload();
    await waitForBoard(playerSide.page);
    expect(await feedText(playerSide)).not.toMatch(/Bonjour|Psst/);
    await gmSide.page.keyboard.press('Escape');
    await gmSide.page.locator('#gmSet').waitFor({ state: 'hidden' });
  });

  it('tells an open spectator that his link was renewed, instead of freezing without a word', async () => {
    await gmSide.page.click('#setBtn');
    await gmSide.page.click('[data-gs="joueurs"]');
    await gmSide.page.click('#gsSpect #spNew');
    await expect.poll(() => gmSide.page.locator('#toast').textContent()).toBe('Lien spectateur créé');
    const bar = watcher.page.locator('#spectbar');
    await expect.poll(() => bar.textContent(), { timeout: 10_000 }).toContain('Le maître du jeu a renouvelé ou désactivé ce lien spectateur');
    expect(await bar.getByRole('button', { name: 'Recharger' }).isVisible()).toBe(true);
  });
});
