// The boot script of the embedded copy. Chromium cannot load the shell's own custom scheme, so
// these tests build the page once more with the shell's origin set to http://shell.test, the
// live site at http://live.test/ and no backend, and answer both origins by request
// interception: the boot script's real origin check runs against that build setting, and every
// request to the live site's address is seen (and answered, refused or left hanging) by the test.
import type { BrowserContext, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { newContext } from './fixture';
import { buildVariant, serveUnder } from './variant';

const SHELL = 'http://shell.test';
const LIVE = 'http://live.test';
const OFFLINE_TEXT = 'Pas de connexion à internet. Tu peux réessayer, ou jouer en local, sans compte.';

const INSTALLER = `${LIVE}/telechargement/TessarineBox-Setup.exe`;

let variant: ReturnType<typeof buildVariant>;

beforeAll(() => {
  variant = buildVariant({ VITE_SHELL_ORIGIN: SHELL, VITE_LIVE_SITE_URL: `${LIVE}/`, VITE_BACKEND_URL: '', VITE_DOWNLOAD_URL: INSTALLER });
});
afterAll(() => variant?.remove());

type LiveSite = 'up' | 'down' | 'silent';

/** A context serving the page under the shell's origin; the live site answers as asked. */
async function shellContext(live: LiveSite, offline = false): Promise<{ context: BrowserContext; probes: string[] }> {
  const context = await newContext({ offline });
  const probes: string[] = [];
  await serveUnder(context, SHELL, variant.dir);
  await serveUnder(context, LIVE, variant.dir);
  // Registered last, so it comes before the live site's files (the last route matching wins).
  await context.route(`${LIVE}/favicon.svg*`, async (route: Route) => {
    probes.push(route.request().url());
    if (live === 'up') await route.fulfill({ status: 404, body: '' }); // any answer counts
    else if (live === 'down') await route.abort('connectionrefused');
    // 'silent': never answered.
  });
  return { context, probes };
}

async function openIn(context: BrowserContext, url: string): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(url);
  return page;
}

const bootShown = (page: Page) => page.locator('#appBoot').isVisible();

describe('embedded copy', () => {
  it('moves to the live site with its query, app=1 and its fragment, without a new history entry', async () => {
    const { context, probes } = await shellContext('up');
    const page = await openIn(context, `${SHELL}/?c=camp-1&voir=&x=a%20b#campagnes`);
    await page.waitForURL(`${LIVE}/**`);
    const url = new URL(page.url());
    expect(url.origin + url.pathname).toBe(`${LIVE}/`);
    expect([...url.searchParams]).toEqual([
      ['c', 'camp-1'],
      ['voir', ''],
      ['x', 'a b'],
      ['app', '1'],
    ]);
    expect(url.hash).toBe('#campagnes');
    expect(probes).toHaveLength(1);
    expect(probes[0]).toMatch(/^http:\/\/live\.test\/favicon\.svg\?ping=\d{12,}$/);
    await page.waitForLoadState();
    // about:blank, then the embedded page replaced by the live site.
    expect(await page.evaluate(() => history.length)).toBe(2);
    // On the live site the boot script stays still, and the window's mark hides the download links.
    expect(await bootShown(page)).toBe(false);
    expect(await page.evaluate(() => document.documentElement.classList.contains('in-app'))).toBe(true);
  });

  it('with local=1 shows no boot screen, sends no probe and opens local play', async () => {
    const { context, probes } = await shellContext('up');
    const page = await openIn(context, `${SHELL}/?local=1`);
    await page.waitForSelector('#app', { state: 'visible' });
    expect(await bootShown(page)).toBe(false);
    expect(probes).toEqual([]);
    expect(page.url()).toBe(`${SHELL}/?local=1`);
  });

  it('offline, offers the choice at once without any request; "Jouer en local" opens local play', async () => {
    const { context, probes } = await shellContext('up', true);
    const page = await openIn(context, `${SHELL}/?c=camp-1#campagnes`);
    expect(await bootShown(page)).toBe(true);
    expect(await page.textContent('#abStatus')).toBe(OFFLINE_TEXT);
    expect(await page.locator('.ab-acts').isVisible()).toBe(true);
    expect(probes).toEqual([]);
    // The logo, fetched only once its screen shows, is there with it.
    await page.waitForFunction(() => (document.querySelector('#appBoot .ab-logo') as HTMLImageElement).naturalWidth > 0);
    // The boot screen covers the page whatever the bundle showed under it.
    const covering = await page.evaluate(() => document.elementFromPoint(720, 450)?.closest('#appBoot') !== null);
    expect(covering).toBe(true);
    await Promise.all([page.waitForURL(`${SHELL}/?local=1#campagnes`), page.click('#abLocal')]);
    await page.waitForSelector('#app', { state: 'visible' });
    expect(await bootShown(page)).toBe(false);
  });

  it('a refused probe gives the offline choice; "Réessayer" reloads and probes again', async () => {
    const { context, probes } = await shellContext('down');
    const page = await openIn(context, `${SHELL}/`);
    await page.locator('.ab-acts').waitFor();
    expect(await page.textContent('#abStatus')).toBe(OFFLINE_TEXT);
    expect(probes).toHaveLength(1);
    await Promise.all([page.waitForEvent('load'), page.click('#abRetry')]);
    await page.locator('.ab-acts').waitFor();
    expect(probes).toHaveLength(2);
  });

  it('a probe left unanswered is abandoned after 4 s', async () => {
    const { context } = await shellContext('silent');
    const page = await openIn(context, `${SHELL}/`);
    const started = Date.now();
    expect(await page.textContent('#abStatus')).toBe('Ouverture du grimoire…');
    await page.locator('.ab-acts').waitFor({ timeout: 20_000 });
    expect(Date.now() - started).toBeGreaterThan(3000);
    expect(await page.textContent('#abStatus')).toBe(OFFLINE_TEXT);
    expect(page.url()).toBe(`${SHELL}/`);
  });
});

describe('any other origin', () => {
  it('never probes nor shows the boot screen; without a backend only local play is offered', async () => {
    const { context, probes } = await shellContext('up');
    const page = await openIn(context, `${LIVE}/?voir=watch-key`);
    await page.waitForSelector('#authModal', { state: 'visible' });
    expect(await bootShown(page)).toBe(false);
    expect(probes).toEqual([]);
    expect(await page.textContent('#authMsg')).toBe(
      'Le mode en ligne n’est pas encore configuré sur ce site. Tu peux jouer en local.',
    );
    for (const hidden of ['[data-open]', '#ljoin', '#authForm', '.gtabs']) {
      expect(await page.locator(hidden).evaluateAll((els) => els.every((el) => (el as HTMLElement).hidden))).toBe(true);
    }
    expect(await page.locator('#localBtn').isVisible()).toBe(true);
    expect(await page.locator('#app').isVisible()).toBe(false);
    // The build names an installer: both download links lead to it.
    const links = await page.locator('.ldlnav, .ldlbig').evaluateAll((els) => els.map((el) => [(el as HTMLAnchorElement).hidden, (el as HTMLAnchorElement).href]));
    expect(links).toEqual([
      [false, INSTALLER],
      [false, INSTALLER],
    ]);
    await Promise.all([page.waitForURL(`${LIVE}/?local=1`), page.click('#localBtn')]);
    await page.waitForSelector('#app', { state: 'visible' });
  });
});

describe('a build without a live site', () => {
  let bare: ReturnType<typeof buildVariant>;
  beforeAll(() => {
    bare = buildVariant({ VITE_SHELL_ORIGIN: SHELL, VITE_LIVE_SITE_URL: '', VITE_BACKEND_URL: '' });
  });
  afterAll(() => bare?.remove());

  it('opens the embedded local table at once, keeping the address, without a probe or the offline choice', async () => {
    const context = await newContext();
    const requests: string[] = [];
    context.on('request', (request) => requests.push(request.url()));
    await serveUnder(context, SHELL, bare.dir);
    const page = await openIn(context, `${SHELL}/?c=camp-1#campagnes`);
    await page.waitForSelector('#app', { state: 'visible' });
    expect(await bootShown(page)).toBe(false);
    expect(page.url()).toBe(`${SHELL}/?c=camp-1&local=1#campagnes`);
    expect(requests.filter((url) => !url.startsWith(`${SHELL}/`))).toEqual([]);
    expect(requests.some((url) => url.includes('ping='))).toBe(false);
  });
});
