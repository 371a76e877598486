// Every control of the local table does something: clicked in turn, each must change the page,
// the table, the storage, the network or the sound, and a toast must not claim what did not happen.
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { crawl, prepareContext } from './controlCrawl';
import { CRAWL_CONTEXT, CRAWL_TIMEOUT_MS, judge, SKIP } from './crawlExceptions';
import { putStorageBack, storedItems, type StoredItems } from './crawlStorage';
import { baseURL, newContext, waitForBoard } from './fixture';
import { openTablePage } from './real-server';

/** Reloads the page on these stored items. */
async function reloadOn(page: Page, items: StoredItems): Promise<Page> {
  await putStorageBack(page, items);
  await page.reload();
  await waitForBoard(page);
  return page;
}

describe('every control of the local table', () => {
  it('does something', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    const started = Date.now();
    const context = await newContext(CRAWL_CONTEXT);
    await prepareContext(context);
    // Taken from the first page only: a page opened again comes after the crawl's own choices.
    let items: StoredItems | undefined;
    const report = await crawl(
      context,
      async () => {
        const page = await openTablePage(context, `${baseURL()}/?local=1&debug=1`);
        items ??= await storedItems(page);
        return page;
      },
      { restore: (page) => reloadOn(page, items ?? {}), skip: SKIP, putBack: true },
    );
    judge('local', report, (Date.now() - started) / 1000);
  });
});
