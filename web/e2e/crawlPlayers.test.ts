// Every control of an online table does something for a player and for a spectator (see
// crawlLocal.test.ts); the game master's crawl runs in a file of its own, beside this one.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { startCrawlCampaign, type CrawlCampaign } from './crawlCampaign';
import { CRAWL_CONTEXT, CRAWL_TIMEOUT_MS } from './crawlExceptions';
import { newContext } from './fixture';

describe('every control of an online table', () => {
  let table: CrawlCampaign;

  beforeAll(async () => {
    table = await startCrawlCampaign();
  });

  afterAll(async () => {
    await table?.stop();
  });

  it('does something for a player', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    await table.crawlAs('player', await table.server.contextAs(table.player, CRAWL_CONTEXT), table.address);
  });

  it('does something for a spectator', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    await table.crawlAs('spectator', await newContext(CRAWL_CONTEXT), table.watchAddress);
  });
});
