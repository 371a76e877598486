// The online table a crawl runs on: a campaign on our server with a game master, a player who
// owns one of its tokens and a spectator link. A restore writes back the table stored first.
import type { BrowserContext } from 'playwright-core';
import type { User } from '../../server/conformance/clients';
import { crawl, prepareContext } from './controlCrawl';
import { judge, SKIP } from './crawlExceptions';
import { putStorageBack, storedItems, type StoredItems } from './crawlStorage';
import { openTablePage, startRealServer, type RealServer } from './real-server';

export interface CrawlCampaign {
  server: RealServer;
  gm: User;
  player: User;
  /** The campaign's table page, for its members. */
  address: string;
  /** The spectator link's page. */
  watchAddress: string;
  stop(): Promise<void>;
  /**
   * Crawls the page at the address in the context, and judges what the crawl found; a game
   * master's page, opened with its debug object, gets its table written back in place.
   */
  crawlAs(role: string, context: BrowserContext, address: string, putBack?: boolean): Promise<void>;
}

export async function startCrawlCampaign(): Promise<CrawlCampaign> {
  const server = await startRealServer();
  const [gm, player] = await Promise.all([server.newUser('Maud'), server.newUser('Aldric')]);
  const campaign = await server.newCampaign(gm, 'La Crypte');
  const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
  await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
  const tokens = [
    { id: 1, name: 'Vex', owner: player.id, x: 2, y: 2, color: '#c33' },
    { id: 2, name: 'Gobelin', x: 4, y: 3, color: '#3a3' },
    { id: 3, name: 'Ogre', x: 2, y: 5, color: '#a73' },
  ];
  await gm.client.from('campaigns').update({ watch_key: `k-${campaign}`, state: { setup: { theme: 'fantasy' }, tokens } }).eq('id', campaign);
  const address = `${server.url}/?c=${campaign}`;
  const contexts: BrowserContext[] = [];

  // The game master's page completes the stored table once: that table is the one restored.
  const gmContext = await server.contextAs(gm);
  contexts.push(gmContext);
  const first = await openTablePage(gmContext, address);
  await first.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
  await first.close();
  const table = (await gm.client.from('campaigns').select('state').eq('id', campaign).single()).data?.state as unknown;

  return {
    server,
    gm,
    player,
    address,
    watchAddress: `${server.url}/?voir=k-${campaign}`,
    async stop() {
      for (const context of contexts) await context.close();
      await server.stop();
    },
    async crawlAs(role, context, address, putBack = false) {
      const at = putBack ? `${address}&debug=1` : address;
      const started = Date.now();
      contexts.push(context);
      await prepareContext(context);
      // Taken from the first page only: a page opened again comes after the crawl's own choices.
      let items: StoredItems | undefined;
      const report = await crawl(
        context,
        async () => {
          const page = await openTablePage(context, at);
          items ??= await storedItems(page);
          return page;
        },
        {
          async restore(page) {
            await putStorageBack(page, items ?? {});
            // The page is closed without its last save, which would come after the table written back.
            await page.close({ runBeforeUnload: false });
            await gm.client.from('campaigns').update({ state: table }).eq('id', campaign);
            return openTablePage(context, at);
          },
          skip: SKIP,
          putBack,
        },
      );
      judge(role, report, (Date.now() - started) / 1000);
    },
  };
}
