// Every control of the local table does something: clicked in turn, each must change the page,
// the table, the storage, the network or the sound, and a toast must not claim what did not happen.
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { crawl, prepareContext } from './controlCrawl';
import { CRAWL_CONTEXT, CRAWL_TIMEOUT_MS, judge, SKIP } from './crawlExceptions';
import { baseURL, newContext, waitForBoard } from './fixture';
import { openTablePage } from './real-server';

/** The stored items of the page's origin, to put back before each reload. */
function storedItems(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)!])));
}

/** Reloads the page on these stored items, written again after the page's own last writes. */
async function reloadOn(page: Page, items: Record<string, string>): Promise<Page> {
  await page.evaluate((items) => {
    const put = () => {
      localStorage.clear();
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    };
    put();
    addEventListener('pagehide', put);
  }, items);
  await page.reload();
  await waitForBoard(page);
  return page;
}

describe('every control of the local table', () => {
  it('does something', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    const started = Date.now();
    const context = await newContext(CRAWL_CONTEXT);
    await prepareContext(context);
    let items: Record<string, string> = {};
    const report = await crawl(
      context,
      async () => {
        const page = await openTablePage(context, `${baseURL()}/?local=1&debug=1`);
        items = await storedItems(page);
        return page;
      },
      { restore: (page) => reloadOn(page, items), skip: SKIP, putBack: true },
    );
    judge('local', report, (Date.now() - started) / 1000);
  });
});
