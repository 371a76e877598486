// The journal, the notebook and the guide of a campaign on our own server: a game master and two
// players, each page reading only what the backend's row rules give it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { User } from '../../server/conformance/clients';
import { openTablePage, startRealServer, type RealServer } from './real-server';

let server: RealServer;
let gm: User;
let p1: User;
let p2: User;
let campaign: string;

/** The campaign's table as the user sees it, guide and all unless told it was seen. */
const openAs = async (user: User, guideSeen = false): Promise<Page> => openTablePage(await server.contextAs(user), `${server.url}/?c=${campaign}`, { guideSeen });

async function journalTitles(page: Page, sub: 'notes' | 'perso'): Promise<string[]> {
  await page.click('#side [data-tab="journal"]');
  await page.click(`[data-jsub="${sub}"]`);
  await page.waitForSelector('#jPane');
  return (await page.locator('#jPane .jcard > b').allTextContents()).sort();
}

async function skipGuide(page: Page): Promise<void> {
  await page.waitForSelector('#helpModal:not([hidden]) #gSkip', { timeout: 15_000 });
  await page.click('#gSkip');
}

beforeAll(async () => {
  server = await startRealServer();
  [gm, p1, p2] = await Promise.all([server.newUser('Maîtresse'), server.newUser('Aldric'), server.newUser('Bryn')]);
  campaign = await server.newCampaign(gm, 'Les Ombres');
  const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
  for (const player of [p1, p2]) await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite.toUpperCase() });
  const rows = (user: User, title: string, visibility: string) => user.client.from('journal').insert({ campaign, title, body: title, visibility });
  await rows(gm, 'Séance publique', 'all');
  await rows(gm, 'Secret du MJ', 'gm');
  await rows(p1, 'Note d’Aldric', 'all');
  await rows(p1, 'Pour le MJ', 'gm');
  await rows(p1, 'Carnet d’Aldric', 'me');
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

describe('the journal of a campaign', () => {
  it('shows each member what the row rules give, in the right tab', async () => {
    const gmPage = await openAs(gm);
    expect(await journalTitles(gmPage, 'notes')).toEqual(['Note d’Aldric', 'Pour le MJ', 'Secret du MJ', 'Séance publique']);
    expect(await journalTitles(gmPage, 'perso')).toEqual(['Secret du MJ']);

    const aldric = await openAs(p1);
    await skipGuide(aldric);
    expect(await journalTitles(aldric, 'notes')).toEqual(['Note d’Aldric', 'Pour le MJ', 'Séance publique']);
    expect(await journalTitles(aldric, 'perso')).toEqual(['Carnet d’Aldric']);

    const bryn = await openAs(p2);
    await skipGuide(bryn);
    expect(await journalTitles(bryn, 'notes')).toEqual(['Note d’Aldric', 'Séance publique']);
    expect(await journalTitles(bryn, 'perso')).toEqual([]);

    // A player's own notebook entry is private by default and posts nothing to the table.
    await bryn.click('#jNew');
    await bryn.fill('#jTitle', 'Mes soupçons');
    expect(await bryn.inputValue('#jVis')).toBe('me');
    await bryn.click('#jSave');
    await expect.poll(() => bryn.locator('#jPane .jcard > b').allTextContents(), { timeout: 5000 }).toEqual(['Mes soupçons']);
    const mine = await p2.client.from('journal').select('author,visibility').eq('title', 'Mes soupçons').single();
    expect(mine.data).toEqual({ author: p2.id, visibility: 'me' });
    expect(await journalTitles(gmPage, 'notes')).not.toContain('Mes soupçons');
    await gmPage.context().close();
    await aldric.context().close();
    await bryn.context().close();
  }, 60_000);

  it('starts the guide for a player new to this browser after 1.5 s, never for the game master', async () => {
    const gmPage = await openAs(gm);
    const bryn = await openAs(p2);
    const opened = Date.now();
    await bryn.waitForSelector('#helpModal:not([hidden])', { timeout: 5000 });
    expect(Date.now() - opened).toBeGreaterThan(1000);
    expect(await bryn.textContent('#helpBody .gcount')).toBe('Découverte · 1 / 4');
    await bryn.click('#gSkip');
    expect(await bryn.evaluate(() => localStorage.getItem('tb-guide'))).toBe('1');
    expect(await gmPage.isVisible('#helpModal')).toBe(false);
    // A player has the spells and items, not the creatures.
    await bryn.click('#side [data-tab="beasts"]');
    expect(await bryn.locator('.compsub button').allTextContents()).toEqual(['Sorts', 'Objets']);
    await gmPage.context().close();
    await bryn.context().close();
  }, 60_000);

  it('sends a revealed quest to players without its secret', async () => {
    const gmPage = await openAs(gm);
    await gmPage.click('#side [data-tab="journal"]');
    await gmPage.click('[data-jsub="quests"]');
    await gmPage.click('#ckNew');
    await gmPage.fill('[data-ck="title"]', 'La relique');
    await gmPage.fill('[data-ck="secret"]', 'Elle est fausse');
    await gmPage.click('#ckBack');
    await gmPage.click('#ckNew');
    await gmPage.fill('[data-ck="title"]', 'Cachée');
    await gmPage.click('#ckBack');
    await gmPage.click('[data-ckopen]:has-text("La relique")');
    await gmPage.check('[data-ck="visible"]');
    await expect
      .poll(async () => {
        const { data } = await p1.client.from('campaigns').select('state').eq('id', campaign).single();
        return (data as { state: { quests?: unknown[] } }).state.quests;
      }, { timeout: 15_000, interval: 500 })
      .toEqual([expect.objectContaining({ title: 'La relique', visible: true })]);
    const { data } = await p1.client.from('campaigns').select('state').eq('id', campaign).single();
    expect(JSON.stringify(data)).not.toContain('Elle est fausse');
    // Seen before: a loaded machine could otherwise open the guide's dialog over these clicks.
    const aldric = await openAs(p1, true);
    await aldric.click('#side [data-tab="journal"]');
    await aldric.click('[data-jsub="quests"]');
    expect(await aldric.locator('#jPane .ckcard > b').allTextContents()).toEqual(['La relique']);
    await gmPage.context().close();
    await aldric.context().close();
  }, 60_000);
});
