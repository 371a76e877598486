// Each view of the side column keeps its scroll positions for the page's life, so switching tabs,
// sub-tabs or the token shown brings back where the reader was.
import { ui } from '../core/state';

/** Tabs whose key adds a detail: the journal's sub-tab and open entries, the compendium's sub-tab, the quick view's token. */
const KEY_DETAIL_TABS = ['journal', 'beasts', 'fiche'] as const;
const keyDetails = new Map<string, () => string>();

export const sideScrollMemory = new Map<string, number[]>();

/** The panel of that tab tells which of its views is shown. */
export function registerSideScrollDetail(tab: (typeof KEY_DETAIL_TABS)[number], detail: () => string): void {
  keyDetails.set(tab, detail);
}

export function sideScrollKey(): string {
  const tab = ui.sideTab;
  return [tab, ...KEY_DETAIL_TABS.map((t) => (t === tab ? (keyDetails.get(t)?.() ?? '') : ''))].join('|');
}

const scrollAreas = (side: HTMLElement) => Array.from(side.querySelectorAll<HTMLElement>('.scroll'));

export function bindSideScrollMemory(side: HTMLElement): void {
  side.addEventListener(
    'scroll',
    (event) => {
      if (!(event.target as Element | null)?.classList?.contains('scroll')) return;
      sideScrollMemory.set(
        sideScrollKey(),
        scrollAreas(side).map((a) => a.scrollTop),
      );
    },
    true,
  );
  // A render skipped by the markup guard replaces nothing, and leaves the positions alone.
  new MutationObserver(() => {
    const stored = sideScrollMemory.get(sideScrollKey());
    if (!stored) return;
    scrollAreas(side).forEach((area, i) => {
      if (stored[i]) area.scrollTop = stored[i];
    });
  }).observe(side, { childList: true });
}
