import { describe, expect, it } from 'vitest';
import { fadeMask, topFadeHeight } from './topFade';

function styleWith(value: string): CSSStyleDeclaration {
  return { getPropertyValue: (name: string) => (name === '--top-fade' ? value : '') } as CSSStyleDeclaration;
}

describe('topFadeHeight', () => {
  it.each([
    ['56px', 56],
    [' 24.5px', 24.5],
    ['', null],
    ['0px', null],
    ['none', null],
  ])('%j', (value, expected) => {
    expect(topFadeHeight(styleWith(value))).toBe(expected);
  });
});

describe('fadeMask', () => {
  it.each([
    // A child at the element's top fades as the element's first 56 px.
    [0, 56, 'linear-gradient(transparent 0px, #000 56px)'],
    // Scrolled half out of sight: the fade starts above its own top.
    [-30, 56, 'linear-gradient(transparent 30px, #000 86px)'],
    // Inside the fade: partly faded at its top already.
    [20, 56, 'linear-gradient(transparent -20px, #000 36px)'],
    // At or below the fade's end: nothing to mask.
    [56, 56, null],
    [300, 56, null],
  ])('offset %d over %d px', (offset, height, expected) => {
    expect(fadeMask(offset, height)).toBe(expected);
  });
});
