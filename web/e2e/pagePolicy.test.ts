// The page's Content-Security-Policy as our own server sends it: the page passes it while it is played
// online (landing, table, dice, a map and a sound sent to the bucket, settings, a player joining), and
// no other site may frame it.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { newContext, pngFile, silentWav, waitForBoard } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { maps: { name: string; key: string }[]; roster?: unknown[] };
  routines: { doSave(): void };
}

describe('the page policy', () => {
  let server: RealServer;
  let gm: User;
  let player: User;
  let campaign: string;
  // Everything the browser refused in the name of the policy, by any page of the watched contexts.
  const refused: string[] = [];

  // Reports the page's `securitypolicyviolation` events and the browser's own refusal messages.
  async function watched(context: BrowserContext): Promise<BrowserContext> {
    await context.exposeBinding('__tbPolicyRefused', (_source, text: string) => refused.push(text));
    await context.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (e) => {
        (window as unknown as { __tbPolicyRefused(text: string): void }).__tbPolicyRefused(
          `${e.violatedDirective} ${e.blockedURI} ${e.sample}`);
      });
    });
    context.on('page', (page) => watchConsole(page));
    return context;
  }
  function watchConsole(page: Page): void {
    page.on('console', (message) => {
      if (/Content.Security.Policy|Refused to/i.test(message.text())) refused.push(message.text());
    });
  }

  beforeAll(async () => {
    server = await startRealServer();
    [gm, player] = await Promise.all([server.newUser('Maud'), server.newUser('Sélène')]);
    campaign = await server.newCampaign(gm, 'La Crypte');
  });

  afterAll(async () => {
    await server?.stop();
  });

  it('is sent with the page: scripts and styles of the origin and the page’s own blocks, no framing', async () => {
    const res = await fetch(`${server.url}/`);
    const policy = res.headers.get('content-security-policy') ?? '';
    expect(policy).toMatch(/script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='/);
    expect(policy).toMatch(/style-src 'self' 'sha256-[A-Za-z0-9+/]{43}='/);
    expect(policy).toContain("img-src 'self' data: blob:");
    expect(policy).toContain("connect-src 'self'");
    expect(policy).toContain("frame-ancestors 'none'");
    expect(policy).not.toMatch(/script-src[^;]*unsafe/);
  });

  it('lets the page be played online without one refusal', async () => {
    // A visitor looks at the landing page, then tries the demonstration table without an account.
    const visitor = await (await watched(await newContext())).newPage();
    await visitor.goto(`${server.url}/`);
    await visitor.locator('#authScreen').waitFor();
    await visitor.click('#heroLocal');
    await waitForBoard(visitor);

    const gmContext = await watched(await server.contextAs(gm));
    const gmPage = await openTablePage(gmContext, `${server.url}/?c=${campaign}`);
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmPage.evaluate((owner) => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      const sheet = { kind: 'dnd', stats: { str: 10, dex: 14, con: 12, int: 10, wis: 12, cha: 10 } };
      s.state.roster = [{ id: 11, name: 'Sélène', owner, pj: true, color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 5, max: 9, sheet }];
      s.routines.doSave();
    }, player.id);
    await gmPage.click('#diceBtns .die[data-d="20"]');
    await gmPage.click('#poolRoll');
    await gmPage.locator('#feed .card.roll').first().waitFor();

    // A map goes to the bucket and comes back from it onto the board.
    await gmPage.setInputFiles('#mapfile', { name: 'Port_du-Nord.png', mimeType: 'image/png', buffer: await pngFile(gmPage, 128, 96, '#8a5') });
    await gmPage.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.some((m) => m.name === 'Port du Nord'));
    const mapKey = await gmPage.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.find((m) => m.name === 'Port du Nord')!.key);
    await expect.poll(async () => (await fetch(`${server.url}/storage/v1/object/public/assets/${campaign}/${mapKey}`)).status, { timeout: 10_000 }).toBe(200);
    // The map opened the cartographer's workshop.
    await gmPage.click('#editDone');

    await gmPage.click('#soundBtn');
    await gmPage.click('#ambBody [data-act="on"]');
    await gmPage.click('#ambBody [data-loop="wind"]');
    await gmPage.setInputFiles('#soundfile', { name: 'Taverne.wav', mimeType: 'audio/wav', buffer: silentWav(8000) });
    await gmPage.locator('#ambBody .trk').waitFor();
    await gmPage.click('#ambBody [data-tplay]');

    await gmPage.click('#setBtn');
    await gmPage.waitForSelector('#gsNewCode');
    await gmPage.click('#gsClose');

    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    const playerContext = await watched(await server.contextAs(player));
    const playerPage = await playerContext.newPage();
    await playerPage.goto(`${server.url}/?join=${(data as { invite: string }).invite}`);
    await waitForBoard(playerPage);
    await playerPage.waitForTimeout(1000);

    expect(refused).toEqual([]);
  }, 180_000);

  it('cannot be framed by another site', async () => {
    const context = await newContext();
    const page = await context.newPage();
    const messages: string[] = [];
    page.on('console', (message) => messages.push(message.text()));
    await page.setContent(`<iframe src="${server.url}/"></iframe>`);
    await expect.poll(() => messages.some((text) => text.includes('frame-ancestors')), { timeout: 10_000 }).toBe(true);
    const framed = page.frames().find((frame) => frame !== page.mainFrame());
    expect(await framed?.evaluate(() => document.querySelector('#authScreen') !== null).catch(() => false)).toBe(false);
  });
});
