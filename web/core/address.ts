// What the page's address says at load: its parameters, the password-reset flag and the
// in-window mark. Read once; later changes of the address navigate the page.
import { SHELL_GLOBAL } from './config';

/** Session-storage key that keeps the in-window mark for the later pages of the tab. */
export const APP_KEY = 'tb-app';

export const pageQuery = new URLSearchParams(window.location.search);

/** The page was opened from a password-reset mail (or the backend's recovery link). */
export const resetLink = window.location.hash.includes('type=recovery') || pageQuery.get('reset') === '1';

/**
 * The page is shown inside the desktop window: opened with app=1 in this tab session, or
 * carrying the shell's bridge. The document gets "in-app", which hides the download links.
 */
export function markInWindow(): boolean {
  let remembered = false;
  try {
    if (pageQuery.get('app') === '1') sessionStorage.setItem(APP_KEY, '1');
    remembered = sessionStorage.getItem(APP_KEY) === '1';
  } catch {
    // Storage may be refused; the address and the bridge still tell.
    remembered = pageQuery.get('app') === '1';
  }
  const inWindow = remembered || SHELL_GLOBAL in window;
  if (inWindow) document.documentElement.classList.add('in-app');
  return inWindow;
}
