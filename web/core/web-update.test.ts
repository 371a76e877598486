import { afterEach, describe, expect, it, vi } from 'vitest';

/** A fresh copy of the watch per test: it remembers the running bundle and the banner. */
async function loadWatch() {
  vi.resetModules();
  return import('./web-update');
}

function pageWithBundle(name: string | null): void {
  document.head.innerHTML = name ? `<script type="text/plain" src="/assets/${name}"></script>` : '<script type="text/plain" src="/main.ts"></script>';
  document.body.innerHTML = '';
}

function serve(html: string) {
  const fetcher = vi.fn(async (_url: string, _init?: RequestInit) => new Response(html));
  vi.stubGlobal('fetch', fetcher);
  return fetcher;
}

function setVisibility(state: 'visible' | 'hidden'): void {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

const LIVE = { protocol: 'https:', host: 'mirecrest.app' } as Location;
const NEW_INDEX = '<link rel="stylesheet" href="/assets/index-N3w.css"><script type="module" crossorigin src="/assets/index-N3w.js"></script>';

afterEach(() => {
  // Earlier watches still listen on the document: the page only looks visible again, silently.
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('isWatchedPage', () => {
  it.each([
    { where: 'the live site', location: LIVE, watched: true },
    { where: 'a loopback site', location: { protocol: 'http:', host: '127.0.0.1:5173' }, watched: true },
    { where: 'the embedded copy', location: { protocol: 'tessarine:', host: 'app' }, watched: false },
    { where: 'another host under the shell scheme', location: { protocol: 'tessarine:', host: 'x' }, watched: false },
    { where: 'a file', location: { protocol: 'file:', host: '' }, watched: false },
  ])('$where: $watched', async ({ location, watched }) => {
    const { isWatchedPage } = await loadWatch();
    expect(isWatchedPage(location, 'tessarine://app')).toBe(watched);
  });

  it('compares an http shell origin exactly', async () => {
    const { isWatchedPage } = await loadWatch();
    expect(isWatchedPage({ protocol: 'http:', host: 'tessarine.localhost' }, 'http://tessarine.localhost')).toBe(false);
    expect(isWatchedPage({ protocol: 'http:', host: 'mirecrest.app' }, 'http://tessarine.localhost')).toBe(true);
  });
});

describe('checkWebUpdate', () => {
  it('stays quiet while the served index names the running bundle', async () => {
    const { startWebUpdateWatch, checkWebUpdate } = await loadWatch();
    pageWithBundle('index-0ld.js');
    const fetcher = serve('<script type="module" src="/assets/index-0ld.js"></script>');
    expect(startWebUpdateWatch(LIVE)).toBe(true);
    await checkWebUpdate();
    expect(fetcher).toHaveBeenCalledOnce();
    expect(String(fetcher.mock.calls[0][0])).toMatch(/^\/\?v=\d+$/);
    expect(fetcher.mock.calls[0][1]).toEqual({ cache: 'no-store' });
    expect(document.querySelector('.updbar')).toBeNull();
  });

  it('shows the banner once for a new bundle, and the later button removes it for good', async () => {
    const { startWebUpdateWatch, checkWebUpdate } = await loadWatch();
    pageWithBundle('index-0ld.js');
    const fetcher = serve(NEW_INDEX);
    startWebUpdateWatch(LIVE);
    await checkWebUpdate();
    const bar = document.querySelector('.updbar')!;
    expect(bar.getAttribute('role')).toBe('status');
    expect(bar.textContent).toBe('Une nouvelle version de Mirecrest est disponible.Recharger×');
    bar.querySelector<HTMLButtonElement>('[aria-label="Plus tard"]')!.click();
    await checkWebUpdate();
    expect(document.querySelector('.updbar')).toBeNull();
    expect(fetcher).toHaveBeenCalledOnce();
  });

  it('checks when the page comes back to the foreground, not while it is hidden', async () => {
    const { startWebUpdateWatch, checkWebUpdate } = await loadWatch();
    pageWithBundle('index-0ld.js');
    const fetcher = serve(NEW_INDEX);
    startWebUpdateWatch(LIVE);
    setVisibility('hidden');
    await checkWebUpdate();
    expect(fetcher).not.toHaveBeenCalled();
    setVisibility('visible');
    await vi.waitFor(() => expect(document.querySelector('.updbar')).not.toBeNull());
  });

  it('checks every five minutes', async () => {
    vi.useFakeTimers();
    const { startWebUpdateWatch } = await loadWatch();
    pageWithBundle('index-0ld.js');
    const fetcher = serve(NEW_INDEX);
    startWebUpdateWatch(LIVE);
    await vi.advanceTimersByTimeAsync(299_999);
    expect(fetcher).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(fetcher).toHaveBeenCalledOnce();
  });

  it.each([
    { where: 'the embedded copy', location: { protocol: 'tessarine:', host: 'app' } as Location, bundle: 'index-0ld.js' },
    { where: 'a page without a bundle', location: LIVE, bundle: null },
  ])('never fetches on $where', async ({ location, bundle }) => {
    vi.useFakeTimers();
    const { startWebUpdateWatch, checkWebUpdate } = await loadWatch();
    pageWithBundle(bundle);
    const fetcher = serve(NEW_INDEX);
    expect(startWebUpdateWatch(location)).toBe(false);
    await checkWebUpdate();
    setVisibility('visible');
    await vi.advanceTimersByTimeAsync(600_000);
    expect(fetcher).not.toHaveBeenCalled();
  });

  it('ignores a failed check', async () => {
    const { startWebUpdateWatch, checkWebUpdate } = await loadWatch();
    pageWithBundle('index-0ld.js');
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new Error('réseau'))));
    startWebUpdateWatch(LIVE);
    await expect(checkWebUpdate()).resolves.toBeUndefined();
    expect(document.querySelector('.updbar')).toBeNull();
  });
});
