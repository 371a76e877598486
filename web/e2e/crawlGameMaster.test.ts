// Every control of an online table does something for its game master (see crawlLocal.test.ts).
import { afterAll, beforeAll, describe, it } from 'vitest';
import { startCrawlCampaign, type CrawlCampaign } from './crawlCampaign';
import { CRAWL_CONTEXT, CRAWL_TIMEOUT_MS } from './crawlExceptions';

describe('every control of an online table', () => {
  let table: CrawlCampaign;

  beforeAll(async () => {
    table = await startCrawlCampaign();
  });

  afterAll(async () => {
    await table?.stop();
  });

  it('does something for the game master', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    await table.crawlAs('game master', await table.server.contextAs(table.gm, CRAWL_CONTEXT), table.address, true);
  });
});
