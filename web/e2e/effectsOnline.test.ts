// Visual effects between a game master and two players on our own server: lasting zones reach
// everyone through the game master, a forged removal changes nothing, and absurd sizes sent by a
// peer never stall the pages that receive them.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { meanBoardColour } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { marks: { id?: string; kind?: string; owner?: string | null }[]; tokens: { id: number; auraR?: number }[] };
  routines: { broadcast(event: string, payload: unknown): void; doSave(): void };
  ui: { view: { x: number; y: number; s: number } };
}

type SeamWindow = { __tbTest: Seam };


const zonesOf = (page: Page) =>
  page.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.marks.filter((m) => m.kind === 'vfx').map((m) => `${m.id}:${m.owner}`));

const send = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => (window as unknown as SeamWindow).__tbTest.routines.broadcast(e as string, p), [event, payload] as const);

/** The longest task that held the page's main thread (and so its frames) over a span, in ms; 0 for none over 50 ms. */
const longestTask = (page: Page, ms: number) =>
  page.evaluate(
    (span) =>
      new Promise<number>((done) => {
        let worst = 0;
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) worst = Math.max(worst, entry.duration);
        });
        observer.observe({ type: 'longtask' });
        setTimeout(() => {
          observer.disconnect();
          done(worst);
        }, span);
      }),
    ms,
  );

describe('visual effects online', () => {
  let server: RealServer;
  let gm: User;
  let ana: User;
  let bert: User;
  let gmPage: Page;
  let anaPage: Page;
  let bertPage: Page;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    server = await startRealServer();
    [gm, ana, bert] = await Promise.all([server.newUser('Maud'), server.newUser('Ana'), server.newUser('Bert')]);
    const campaign = await server.newCampaign(gm, 'Les Brumes');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    for (const player of [ana, bert]) await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
    contexts.push(await server.contextAs(gm), await server.contextAs(ana), await server.contextAs(bert));
    gmPage = await openTablePage(contexts[0], `${server.url}/?c=${campaign}`);
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmPage.evaluate(([a]) => {
      const s = (window as unknown as SeamWindow).__tbTest;
      Object.assign(s.state, { fog: false, lights: false });
      s.state.tokens.push({ id: 31, name: 'Ana', owner: a, x: 4, y: 4, size: 1, color: '#2f5aa8', hp: 8, max: 8 } as never);
      s.routines.doSave();
    }, [ana.id] as const);
    anaPage = await openTablePage(contexts[1], `${server.url}/?c=${campaign}`);
    bertPage = await openTablePage(contexts[2], `${server.url}/?c=${campaign}`);
  });

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  it('shows a player’s fire sphere on the game master’s board and the other player’s', async () => {
    // The world point at the middle of the game master's board; both pages frame the table alike.
    const centre = await gmPage.evaluate(() => {
      const v = (window as unknown as SeamWindow).__tbTest.ui.view;
      const r = document.querySelector('#cv')!.getBoundingClientRect();
      return { x: Math.round((r.width / 2 - v.x) / v.s), y: Math.round((r.height / 2 - v.y) / v.s) };
    });
    const warmth = async (page: Page) => {
      const [r, , b] = await meanBoardColour(page, centre.x, centre.y, 0, 100);
      return r - b;
    };
    const before = [await warmth(gmPage), await warmth(bertPage)];
    await send(anaPage, 'vfx', { v: { fx: 'feu', sh: 'circle', x: centre.x, y: centre.y, ex: centre.x + 150, ey: centre.y } });
    // Both pages are watched at once: the sphere fades within a few seconds.
    await Promise.all(
      [gmPage, bertPage].map((page, i) => expect.poll(async () => (await warmth(page)) - before[i], { timeout: 10_000, interval: 50 }).toBeGreaterThan(25)),
    );
  });

  it('stores a player’s lasting zone on the game master’s table, under his name, and shows it to the other player', async () => {
    await send(anaPage, 'vfxadd', { m: { id: 'vz1', kind: 'vfx', fx: 'toile', sh: 'circle', x: 320, y: 320, ex: 448, ey: 320, owner: bert.id }, u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toEqual([`vz1:${ana.id}`]);
    await expect.poll(() => zonesOf(bertPage), { timeout: 10_000 }).toEqual([`vz1:${ana.id}`]);
  });

  it('ignores a removal of that zone sent by the other player, and takes his own owner’s', async () => {
    await send(bertPage, 'vfxdel', { id: 'vz1', u: ana.id });
    await send(bertPage, 'vfxdel', { id: 'vz1', u: bert.id });
    // A later event of Ana's arrives after Bert's: by then his would have been applied.
    await send(anaPage, 'vfxadd', { m: { id: 'vz2', kind: 'vfx', fx: 'toile', sh: 'circle', x: 640, y: 320, ex: 704, ey: 320 }, u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toEqual([`vz1:${ana.id}`, `vz2:${ana.id}`]);
    await send(anaPage, 'vfxdel', { id: 'vz1', u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toEqual([`vz2:${ana.id}`]);
  });

  it('keeps the receivers’ frames flowing when a peer sends an effect 10⁹ px long or a 10⁹ m aura', async () => {
    /** The longest task on each receiving page while a line, a bolt and an aura of that size arrive. */
    const longestWhileReceiving = async (length: number, auraR: number) => {
      const watched = [longestTask(gmPage, 2000), longestTask(bertPage, 2000)];
      await send(anaPage, 'vfx', { v: { fx: 'feu', sh: 'line', x: 0, y: 0, ex: length, ey: 0 } });
      await send(anaPage, 'vfx', { v: { fx: 'foudre', sh: 'bolt', x: 0, y: 0, ex: 0, ey: length } });
      await send(anaPage, 'mine', { u: ana.id, tokens: [{ id: 31, auraR, auraC: '#ff0000' }] });
      // The aura reaches the game master's table, where it is drawn within the 2 s watched.
      await expect.poll(() => gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)?.auraR ?? null)).toBe(auraR);
      return Promise.all(watched);
    };
    // The same events at ordinary sizes tell what a busy machine alone costs these pages.
    const ordinary = await longestWhileReceiving(300, 3);
    const absurd = await longestWhileReceiving(1e9, 1e9);
    absurd.forEach((gap, i) => expect(gap).toBeLessThan(Math.max(50, ordinary[i] + 25)));
  });
});
