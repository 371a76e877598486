import { describe, expect, it } from 'vitest';
import { colourAlpha, glassAlpha, parseGlassFilter, reducedBlur } from './glassMath';

describe('parseGlassFilter', () => {
  it.each([
    ['blur(10px)', { blur: 10, rest: '' }],
    ['blur(10px) saturate(1.2)', { blur: 10, rest: 'saturate(1.2)' }],
    [' blur(8.5px) ', { blur: 8.5, rest: '' }],
    ['none', null],
    ['saturate(1.2) blur(10px)', null],
    ['blur(0px)', null],
    ['blur(1em)', null],
  ])('%j', (value, expected) => {
    expect(parseGlassFilter(value)).toEqual(expected);
  });
});

describe('colourAlpha', () => {
  it.each([
    ['rgba(20, 18, 14, 0.8)', 0.8],
    ['rgb(20, 18, 14)', 1],
    ['color(srgb 0.1 0.09 0.07 / 0.8)', 0.8],
    ['color(srgb 0.1 0.09 0.07)', 1],
    ['rgba(0, 0, 0, 0)', 0],
    ['transparent', 0],
    ['rgb(20 18 14 / 50%)', 0.5],
  ])('%j', (value, expected) => {
    expect(colourAlpha(value)).toBeCloseTo(expected);
  });
});

describe('glassAlpha', () => {
  /** One channel of the page: a backdrop `b` blurred to `blur`, under a widget of colour `g`, alpha `a`, opacity `o`. */
  const browser = (o: number, a: number, g: number, blur: number, sharp: number) => o * (a * g + (1 - a) * blur) + (1 - o) * sharp;
  const painted = (o: number, a: number, g: number, blur: number, sharp: number) => {
    const p = glassAlpha(o, a);
    const under = p * blur + (1 - p) * sharp;
    return o * a * g + (1 - o * a) * under;
  };

  it.each([
    [1, 0.8],
    [0.6, 0.8],
    [0.6, 0.96],
    [0.3, 0.5],
    [0, 0.8],
    [1, 0],
  ])('opacity %d over a background of alpha %d looks as the browser blur does', (o, a) => {
    for (const [g, blur, sharp] of [
      [0.1, 0.9, 0.2],
      [0.5, 0, 1],
    ]) {
      expect(painted(o, a, g, blur, sharp)).toBeCloseTo(browser(o, a, g, blur, sharp), 10);
    }
  });

  it('an opaque widget shows no blur', () => {
    expect(glassAlpha(1, 1)).toBe(0);
    expect(glassAlpha(0.5, 1)).toBe(0);
  });
});

describe('reducedBlur', () => {
  it('leaves what the quartering and the stretch do not blur already, and nothing below zero', () => {
    const own = 15 / 12 + 16 / 6;
    expect(reducedBlur(10, 4) * 4).toBeCloseTo(Math.sqrt(100 - own));
    expect(reducedBlur(1, 4)).toBe(0);
  });
});
