// Portrait images, created once per token and portrait and kept for the page's life.
import { requestBoardFrame } from '../core/board-frames';
import type { ReadonlyToken } from '../core/helpers';

export const portraitCache = new Map<number, HTMLImageElement>();

/** The address each cached image was made for: `src` reads back resolved, so it cannot be compared. */
const portraitSources = new WeakMap<HTMLImageElement, string>();

/** The loaded portrait, or null while it loads (the board draws the initial until then). */
export function getTokenPortrait(token: ReadonlyToken): HTMLImageElement | null {
  if (!token.img) return null;
  let image = portraitCache.get(token.id);
  if (!image || portraitSources.get(image) !== token.img) {
    image = new Image();
    image.addEventListener('load', requestBoardFrame);
    portraitSources.set(image, token.img);
    image.src = token.img;
    portraitCache.set(token.id, image);
  }
  return image.complete && image.naturalWidth > 0 ? image : null;
}
