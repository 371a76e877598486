// An element whose top fades in over the board, as the chat feed does in the wide layout: the
// stylesheet states the fade's height in a custom property, and each part that shows through it
// fades on its own. A mask over the whole element did it, but the software compositor then redrew
// the element through its mask at every frame the board drew.

/** The custom property holding the height, in CSS pixels, over which an element's top fades in. */
export const TOP_FADE_PROPERTY = '--top-fade';

/** The fade's height declared by an element's computed style, or null when its top does not fade. */
export function topFadeHeight(style: CSSStyleDeclaration): number | null {
  const height = parseFloat(style.getPropertyValue(TOP_FADE_PROPERTY));
  return Number.isFinite(height) && height > 0 ? height : null;
}

/**
 * The mask fading a child of such an element whose top lies `offset` CSS pixels below the
 * element's top, the same gradient the element's own mask would lay over it; null when the child
 * starts below the fade.
 */
export function fadeMask(offset: number, height: number): string | null {
  if (offset >= height) return null;
  return `linear-gradient(transparent ${-offset}px, #000 ${height - offset}px)`;
}
