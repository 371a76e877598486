// The stored items of a crawled page, taken when it first opens and put back before it is opened
// afresh: what the crawl folded, muted or chose must not follow it into the page opened again.
import type { Page } from 'playwright-core';

export type StoredItems = Record<string, string>;

export function storedItems(page: Page): Promise<StoredItems> {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)!])));
}

/** Writes the items back as the only ones, again after the page's own last writes as it goes. */
export async function putStorageBack(page: Page, items: StoredItems): Promise<void> {
  await page.evaluate((items) => {
    const put = () => {
      localStorage.clear();
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    };
    put();
    addEventListener('pagehide', put);
  }, items);
}
