import { afterEach, describe, expect, it } from 'vitest';
import { applyTheme, goldTones, THEMES } from './theme';

const INITIAL_TONES = { ...goldTones };

function setStyle(css: string): void {
  document.head.innerHTML = `<style>${css}</style>`;
}

afterEach(() => {
  document.head.innerHTML = '';
  delete document.body.dataset.theme;
  Object.assign(goldTones, INITIAL_TONES);
});

describe('applyTheme', () => {
  it('lists the eleven themes in their order, fantasy first', () => {
    expect(THEMES.map(([key]) => key)).toEqual([
      'fantasy', 'scifi', 'horror', 'dread', 'neutral', 'pirate', 'nordic', 'cyber', 'sylvan', 'steam', 'wasteland',
    ]);
  });

  it.each([
    ['a known key', 'cyber', 'cyber'],
    ['an unknown key', 'ocean', 'fantasy'],
    ['no key', undefined, 'fantasy'],
    ['an inherited property name', 'toString', 'fantasy'],
  ])('sets data-theme for %s', (_case, key, expected) => {
    applyTheme(key);
    expect(document.body.dataset.theme).toBe(expected);
  });

  it('reads the canvas tones back from the theme, trimmed', () => {
    setStyle("body[data-theme='cyber'] { --gold-hi: #ff8bed ; --gold: #ff2bd6; --gold-lo: #8a1673; }");
    applyTheme('cyber');
    expect(goldTones).toEqual({ hi: '#ff8bed', mid: '#ff2bd6', lo: '#8a1673' });
  });

  it('keeps each tone whose property is empty', () => {
    setStyle("body[data-theme='nordic'] { --gold-hi: #e1f3ff; }");
    applyTheme('nordic');
    expect(goldTones).toEqual({ ...INITIAL_TONES, hi: '#e1f3ff' });
  });
});
