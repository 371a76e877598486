// What the first load of a page fetches: the backend's client library only where the address
// needs the backend, and on the local table only the font faces its text is drawn with.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { baseURL, newContext, nextFrames, waitForBoard } from './fixture';

const BACKEND_CHUNK = /\/assets\/backend-client-[^/]*\.js$/;
const SCREENS_CHUNK = /\/assets\/screens-[^/]*\.js$/;
const PANELS_CHUNK = /\/assets\/panels-[^/]*\.js$/;
const SHEET_CHUNK = /\/assets\/dndSheet-[^/]*\.js$/;
const DOWN_TEXT = 'Le serveur de Mirecrest ne répond pas pour l’instant : connexion et campagnes indisponibles.';

async function openRecording(path: string, refuseBackendChunk = false): Promise<{ page: Page; requested: string[]; errors: string[] }> {
  const context = await newContext();
  if (refuseBackendChunk) await context.route(BACKEND_CHUNK, (route) => route.abort());
  const page = await context.newPage();
  const requested: string[] = [];
  const errors: string[] = [];
  page.on('request', (request) => requested.push(new URL(request.url()).pathname));
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(baseURL() + path);
  return { page, requested, errors };
}

describe('first load', () => {
  it('of the local table fetches neither the backend client nor a font face its text does not use', async () => {
    const { page, requested, errors } = await openRecording('/?local=1');
    await waitForBoard(page);
    await page.waitForLoadState('networkidle');
    expect(requested.filter((path) => BACKEND_CHUNK.test(path))).toEqual([]);
    const faces = requested.filter((path) => path.endsWith('.woff2')).map((path) => path.replace(/^\/assets\/|-[\w-]{8}\.woff2$/g, ''));
    expect(faces.sort()).toEqual([
      'alegreya-sans-latin-400-normal',
      // The side column's text buttons.
      'alegreya-sans-latin-500-normal',
      'alegreya-sans-latin-700-normal',
      'im-fell-english-latin-400-normal',
      'im-fell-english-sc-latin-400-normal',
    ]);
    expect(errors).toEqual([]);
  });

  it.each([
    ['the settings', SCREENS_CHUNK, 'click', '#setBtn', '#gmSet', '#gsClose'],
    ['the compendium', PANELS_CHUNK, 'click', '#side [data-tab="beasts"]', '#side [data-comp]', null],
    ['the help', PANELS_CHUNK, 'click', '#helpBtn', '#helpModal', '#helpClose'],
    ['the sheet', SHEET_CHUNK, 'dblclick', '#side .tcard[data-pick]', '#sheetWin', '#swClose'],
  ] as const)('of the local table leaves %s for later: the first click fetches its code and opens it', async (_name, chunk, gesture, button, shown, close) => {
    const { page, requested, errors } = await openRecording('/?local=1');
    await waitForBoard(page);
    await page.waitForLoadState('networkidle');
    expect(requested.filter((path) => chunk.test(path))).toEqual([]);
    await page[gesture](button);
    await page.waitForSelector(shown, { state: 'visible' });
    expect(requested.filter((path) => chunk.test(path))).toHaveLength(1);
    if (close) {
      await page.click(close);
      await page.waitForSelector(shown, { state: 'hidden' });
    }
    expect(errors).toEqual([]);
  });

  it('of the local table keeps the tab chosen while the compendium’s code is on its way', async () => {
    const context = await newContext();
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await context.route(PANELS_CHUNK, async (route) => {
      await held;
      await route.continue();
    });
    const page = await context.newPage();
    await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    await page.goto(baseURL() + '/?local=1');
    await waitForBoard(page);
    await page.click('#side [data-tab="beasts"]');
    await page.click('#side [data-tab="group"]');
    release();
    // The panels are in once the creatures can be listed.
    const beasts = () => page.evaluate(() => (window as unknown as { __tbTest: { routines: { listBeasts(): unknown[] } } }).__tbTest.routines.listBeasts().length);
    await expect.poll(beasts).toBeGreaterThan(0);
    await nextFrames(page);
    expect(await page.locator('#side [data-tab="group"]').getAttribute('aria-pressed')).toBe('true');
    expect(await page.locator('#side [data-comp]').count()).toBe(0);
  });

  it('of the landing page fetches the backend client and reads the session with it', async () => {
    const { page, requested, errors } = await openRecording('/');
    await page.waitForSelector('#authScreen', { state: 'visible' });
    expect(requested.filter((path) => BACKEND_CHUNK.test(path))).toHaveLength(1);
    expect(await page.locator('#downbar').count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it('ends on the server-down bar when the backend client cannot be fetched', async () => {
    const { page } = await openRecording('/', true);
    await page.waitForSelector('#downbar', { state: 'visible' });
    expect(await page.textContent('#downbar span')).toBe(DOWN_TEXT);
    expect(await page.locator('#downbar').count()).toBe(1);
  });
});
