// The chat feed's top fading into the board, laid card by card: only the one or two cards that
// cross the fade carry a mask, found again whenever the feed scrolls, resizes or changes.
import { fadeMask, topFadeHeight } from '../common/topFade';

/** Masks the cards crossing the fade; answers them, so that one leaving it is unmasked next time. */
function fadeCards(feed: HTMLElement, masked: Set<HTMLElement>): Set<HTMLElement> {
  const height = topFadeHeight(getComputedStyle(feed));
  const next = new Set<HTMLElement>();
  if (height) {
    const top = feed.getBoundingClientRect().top;
    for (const card of feed.children) {
      if (!(card instanceof HTMLElement)) continue;
      const rect = card.getBoundingClientRect();
      if (rect.height === 0 || rect.bottom <= top) continue;
      const mask = fadeMask(rect.top - top, height);
      // The cards lie in order: the first below the fade ends the search.
      if (!mask) break;
      if (card.style.maskImage !== mask) card.style.maskImage = mask;
      next.add(card);
    }
  }
  for (const card of masked) if (!next.has(card)) card.style.removeProperty('mask-image');
  return next;
}

export function bindFeedFade(feed: HTMLElement): void {
  let masked = new Set<HTMLElement>();
  const refresh = (): void => {
    masked = fadeCards(feed, masked);
  };
  // A card that grows (a picture loaded) moves those below it; the feed resized moves them all.
  const sizes = new ResizeObserver(refresh);
  sizes.observe(feed);
  for (const card of feed.children) sizes.observe(card);
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) if (node instanceof Element) sizes.observe(node);
      for (const node of record.removedNodes) if (node instanceof Element) sizes.unobserve(node);
    }
    refresh();
  }).observe(feed, { childList: true });
  feed.addEventListener('scroll', refresh, { passive: true });
  refresh();
}
