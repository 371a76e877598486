import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bindFeedFade } from './feedFade';

/** Cards 100 px high, 10 px apart, in a feed whose top is at 0; `scroll` moves them up. */
function layOut(feed: HTMLElement, scroll: number): void {
  feed.getBoundingClientRect = () => ({ top: 0, bottom: 400 }) as DOMRect;
  [...feed.children].forEach((card, i) => {
    const top = i * 110 - scroll;
    card.getBoundingClientRect = () => ({ top, bottom: top + 100, height: 100 }) as DOMRect;
  });
}

function masks(feed: HTMLElement): string[] {
  return [...feed.children].map((card) => (card as HTMLElement).style.maskImage);
}

describe('the chat feed fading card by card', () => {
  let feed: HTMLElement;
  beforeEach(() => {
    vi.stubGlobal('ResizeObserver', class { observe(): void {} unobserve(): void {} });
    document.head.innerHTML = '<style>#feed { --top-fade: 56px; }</style>';
    document.body.innerHTML = '<div id="feed"><div></div><div></div><div></div><div></div></div>';
    feed = document.querySelector<HTMLElement>('#feed')!;
  });
  afterEach(() => vi.unstubAllGlobals());

  it('masks only the cards crossing the fade, and unmasks one that leaves it', () => {
    layOut(feed, 0);
    bindFeedFade(feed);
    expect(masks(feed)).toEqual(['linear-gradient(transparent 0px, #000 56px)', '', '', '']);

    // Scrolled so that the first card has gone above the feed and the second crosses the fade.
    layOut(feed, 150);
    feed.dispatchEvent(new Event('scroll'));
    expect(masks(feed)).toEqual(['', 'linear-gradient(transparent 40px, #000 96px)', '', '']);

    // Two cards crossing it at once.
    layOut(feed, 80);
    feed.dispatchEvent(new Event('scroll'));
    expect(masks(feed)).toEqual(['linear-gradient(transparent 80px, #000 136px)', 'linear-gradient(transparent -30px, #000 26px)', '', '']);
  });

  it('lays no mask where the layout declares no fade', () => {
    document.head.innerHTML = '';
    layOut(feed, 0);
    bindFeedFade(feed);
    expect(masks(feed)).toEqual(['', '', '', '']);
  });
});
