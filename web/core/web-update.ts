// The live site's offer to reload once a newer front end is published: the page's script bundle
// carries its build's hash in its name, so a served index naming another bundle is a new build.
import { SHELL_ORIGIN, SITE_NAME } from './config';
import { showNoticeBar } from './notice-bar';

export const UPDATE_CHECK_MS = 300_000;
const BUNDLE_PATH = /^\/assets\/([^/]+\.js)$/;
const BUNDLE_IN_PAGE = /\/assets\/([^"']+?\.js)/;

const watch: { running: string | null; shown: boolean } = { running: null, shown: false };

/**
 * Only the live site watches: not a page opened from a file, nor the desktop window's embedded
 * copy (served on the shell's own host or scheme), whose files change only with the shell.
 */
export function isWatchedPage(location: { protocol: string; host: string }, shellOrigin = SHELL_ORIGIN): boolean {
  if (location.protocol === 'file:') return false;
  if (!shellOrigin) return true;
  if (`${location.protocol}//${location.host}` === shellOrigin) return false;
  // A custom scheme belongs to the shell alone, whatever host it names.
  const scheme = /^([a-z][a-z0-9+.-]*:)/i.exec(shellOrigin)?.[1].toLowerCase();
  return !scheme || scheme === 'http:' || scheme === 'https:' || location.protocol !== scheme;
}

/** The file name of the running bundle: the first script of the page served from "/assets/". */
export function runningBundleName(doc: Document = document): string | null {
  for (const script of doc.querySelectorAll<HTMLScriptElement>('script[src]')) {
    let path: string;
    try {
      path = new URL(script.src, doc.baseURI).pathname;
    } catch {
      continue;
    }
    const m = BUNDLE_PATH.exec(path);
    if (m) return m[1];
  }
  return null;
}

/** The bundle that a served index names, or null. */
export function bundleNameIn(html: string): string | null {
  return BUNDLE_IN_PAGE.exec(html)?.[1] ?? null;
}

function showUpdateBanner(): void {
  watch.shown = true;
  showNoticeBar({
    className: 'updbar',
    role: 'status',
    text: `Une nouvelle version de ${SITE_NAME} est disponible.`,
    actions: [
      { label: 'Recharger', className: 'updgo', act: () => window.location.reload() },
      { label: '×', className: 'x', ariaLabel: 'Plus tard', act: (bar) => bar.remove() },
    ],
  });
}

/** One look at the live site's index; shows the banner, once, when it names another bundle. */
export async function checkWebUpdate(): Promise<void> {
  if (watch.shown || !watch.running || document.visibilityState === 'hidden') return;
  try {
    const response = await fetch(`/?v=${Date.now()}`, { cache: 'no-store' });
    const served = bundleNameIn(await response.text());
    if (served && served !== watch.running && !watch.shown) showUpdateBanner();
  } catch {
    // The next interval or return to the page tries again.
  }
}

/** Starts the watch on the live site; false where it does not run. */
export function startWebUpdateWatch(location: Location = window.location): boolean {
  if (!isWatchedPage(location)) return false;
  watch.running = runningBundleName();
  if (!watch.running) return false;
  setInterval(() => void checkWebUpdate(), UPDATE_CHECK_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') void checkWebUpdate();
  });
  return true;
}
