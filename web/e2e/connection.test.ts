// The connection as every role sees it on our own server: the server stops and starts again under
// a game master, a player and a spectator; a player is removed while his page is open.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { newContext } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { tokens: Array<Record<string, unknown>>; fog: boolean };
  routines: { doSave(): void; broadcast(event: string, payload: unknown): void };
}

const LINK_DOWN = /^(Connexion perdue|Hors ligne)/;
const POLL = { timeout: 30_000 };
/** Four pages on one server, and a server stopped and started again under three of them, take their time on a loaded machine. */
const SETUP_MS = 240_000;
const PAGE_TEST_MS = 120_000;
const RESTART_TEST_MS = 180_000;

let server: RealServer;
let gm: User;
let aldric: User;
let brune: User;
let campaign: string;
let gmPage: Page;
let aldricPage: Page;
let brunePage: Page;
let watcherPage: Page;
const contexts: BrowserContext[] = [];

async function contextOf(user?: User): Promise<BrowserContext> {
  const context = user ? await server.contextAs(user) : await newContext();
  contexts.push(context);
  return context;
}

const linkText = (page: Page) => page.locator('#netState > b').textContent();
const feedText = (page: Page) => page.locator('#feed').textContent();

/** Every text the connection line has shown from now on, however briefly. */
function recordLinkTexts(page: Page): Promise<void> {
  return page.evaluate(() => {
    const seen: string[] = [];
    Object.assign(window, { __linkTexts: seen });
    const line = document.querySelector('#netState')!;
    new MutationObserver(() => seen.push(line.querySelector('b')?.textContent ?? '')).observe(line, { childList: true, subtree: true, characterData: true });
  });
}

const linkTexts = (page: Page) => page.evaluate(() => (window as unknown as { __linkTexts: string[] }).__linkTexts);

describe('the connection on the real server', () => {
  beforeAll(async () => {
    server = await startRealServer();
    [gm, aldric, brune] = await Promise.all([server.newUser('Maud'), server.newUser('Aldric'), server.newUser('Brune')]);
    campaign = await server.newCampaign(gm, 'Le Guet');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    for (const player of [aldric, brune]) {
      const joined = await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
      if (joined.error) throw new Error(joined.error.message);
    }
    await gm.client.from('campaigns').update({ watch_key: `k-${campaign}` }).eq('id', campaign);
    gmPage = await openTablePage(await contextOf(gm), `${server.url}/?c=${campaign}`);
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmPage.evaluate(
      ([aldricId, bruneId]) => {
        const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
        state.tokens.push(
          { id: 1, name: 'Aldric', owner: aldricId, pj: true, x: -8, y: 0, size: 1, hp: 12, max: 12, vision: 9, color: '#3366aa' },
          { id: 2, name: 'Brune', owner: bruneId, pj: true, x: -8, y: 2, size: 1, hp: 12, max: 12, vision: 9, color: '#3366aa' },
          { id: 3, name: 'Roi Liche', x: -6, y: 0, size: 1, hp: 40, max: 40, color: '#222222' },
          { id: 4, name: 'Ogre', x: 9, y: 0, size: 1, hp: 7, max: 7, color: '#7d2018' },
        );
        state.fog = true;
        routines.doSave();
      },
      [aldric.id, brune.id] as const,
    );
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor({ timeout: 15_000 });
    [aldricPage, brunePage] = await Promise.all([
      openTablePage(await contextOf(aldric), `${server.url}/?c=${campaign}`),
      openTablePage(await contextOf(brune), `${server.url}/?c=${campaign}`),
    ]);
    watcherPage = await openTablePage(await contextOf(), `${server.url}/?voir=k-${campaign}`);
    for (const page of [aldricPage, brunePage, watcherPage]) {
      await page.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.some((t) => t.id === 4));
    }
  }, SETUP_MS);

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  it('lists for a player and a spectator only the tokens the fog leaves seen', async () => {
    for (const page of [aldricPage, watcherPage]) {
      await page.evaluate(() => document.querySelector<HTMLElement>('[data-tab="group"]')?.click());
      await expect.poll(() => page.locator('.gtab').textContent(), POLL).toContain('Roi Liche');
      expect(await page.locator('.gtab').textContent()).not.toContain('Ogre');
    }
    await gmPage.evaluate(() => document.querySelector<HTMLElement>('[data-tab="group"]')?.click());
    await expect.poll(() => gmPage.locator('.gtab').textContent(), POLL).toContain('Ogre');
  }, PAGE_TEST_MS);

  it.each([
    ['the game master’s NPC', 'Agenouillez-vous', { sid: 3, name: 'Roi Liche', color: '#222222' }],
    ['the game master himself', 'La séance est levée', null],
  ])('shows a player’s row speaking as %s under the player’s own name, to every role', async (_case, text, sp) => {
    const forged = await brune.client.from('messages').insert({ campaign, author: brune.id, data: { type: 'msg', text, t: Date.now(), sp }, to_users: null });
    expect(forged.error).toBeNull();
    for (const page of [gmPage, aldricPage, watcherPage]) {
      const card = page.locator('#feed article', { hasText: text });
      await expect.poll(() => card.locator('.nm').textContent(), POLL).toBe('Brune');
    }
  }, PAGE_TEST_MS);

  it('tells every role the server is gone, keeps a chat line written meanwhile, and sends it once the server is back', async () => {
    const pages = [gmPage, aldricPage, watcherPage];
    for (const page of pages) await expect.poll(() => linkText(page), POLL).toBe('Connecté');
    await expect.poll(() => aldricPage.locator('#whoOn .pchip.gm.on').count(), POLL).toBe(1);

    await server.down();
    for (const page of pages) await expect.poll(() => linkText(page), POLL).toMatch(LINK_DOWN);
    // Nobody shows as present on a dead connection.
    for (const page of [gmPage, aldricPage]) await expect.poll(() => page.locator('#whoOn .pchip.on').count(), POLL).toBe(0);
    expect(await aldricPage.locator('#gmAway').isHidden()).toBe(true);

    await aldricPage.locator('#chatInput').fill('Tenez bon');
    await aldricPage.locator('#chatInput').press('Enter');
    await expect.poll(() => aldricPage.locator('#feed [data-queued]').textContent(), POLL).toContain('Tenez bon');
    await expect.poll(() => aldricPage.locator('#netState').textContent(), POLL).toContain('1 message en attente d’envoi.');
    expect(await feedText(aldricPage)).not.toContain('Message non envoyé');
    expect(await gmPage.locator('#netState').textContent()).toContain('Tes changements restent dans ce navigateur');

    for (const page of pages) await recordLinkTexts(page);
    await server.up();
    for (const page of pages) await expect.poll(() => linkTexts(page), POLL).toContain('reconnecté');
    await expect.poll(() => feedText(gmPage), POLL).toContain('Tenez bon');
    await expect.poll(() => aldricPage.locator('#feed [data-queued]').count(), POLL).toBe(0);
    expect(await feedText(aldricPage)).toContain('Tenez bon');
    await expect.poll(() => aldricPage.locator('#whoOn .pchip.gm.on').count(), POLL).toBe(1);
    for (const page of pages) await expect.poll(() => linkText(page), POLL).toBe('Connecté');
  }, RESTART_TEST_MS);

  it('keeps a chat line written offline when its page is closed, and sends it once from the next page', async () => {
    const copies = (page: Page, text: string) => page.locator('#feed article', { hasText: text }).count();
    await expect.poll(() => linkText(aldricPage), POLL).toBe('Connecté');
    await server.down();
    await expect.poll(() => linkText(aldricPage), POLL).toMatch(LINK_DOWN);
    await aldricPage.locator('#chatInput').fill('Gardez la porte');
    await aldricPage.locator('#chatInput').press('Enter');
    await expect.poll(() => aldricPage.locator('#feed [data-queued]').textContent(), POLL).toContain('Gardez la porte');
    const context = aldricPage.context();
    await aldricPage.close();
    await server.up();

    aldricPage = await openTablePage(context, `${server.url}/?c=${campaign}`);
    await expect.poll(() => feedText(gmPage), POLL).toContain('Gardez la porte');
    await expect.poll(() => aldricPage.locator('#feed [data-queued]').count(), POLL).toBe(0);
    expect(await aldricPage.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('tb-chat-queue-')))).toEqual([]);
    // A line sent after it reaches the game master after it: by then a second copy would be there too.
    await aldricPage.locator('#chatInput').fill('Et la fenêtre');
    await aldricPage.locator('#chatInput').press('Enter');
    await expect.poll(() => feedText(gmPage), POLL).toContain('Et la fenêtre');
    for (const page of [gmPage, aldricPage]) expect(await copies(page, 'Gardez la porte')).toBe(1);
  }, RESTART_TEST_MS);

  it('takes a removed player to his campaigns and tells him why', async () => {
    const removed = await gm.client.from('members').delete().eq('campaign', campaign).eq('user_id', brune.id);
    expect(removed.error).toBeNull();
    await gmPage.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.broadcast('members', {}));
    await brunePage.locator('#lobbyScreen').waitFor({ state: 'visible', timeout: 30_000 });
    await expect.poll(() => brunePage.locator('#lobbyMsg').textContent(), POLL).toBe('Le maître du jeu t’a retiré de la campagne « Le Guet ».');
  }, PAGE_TEST_MS);
});
