import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { THEMES } from '../core/theme';
import { d20Verdict } from './landing';
import { veilTargetFor } from './veil';

describe('d20Verdict', () => {
  it.each([
    [20, '20 naturel ! Réussite critique : le voile se lève en grand.', 'crit'],
    [1, '1 naturel… Échec critique. Les runes se taisent.', 'fumble'],
    [2, '2 · La chance hésite encore…', ''],
    [4, '4 · La chance hésite encore…', ''],
    [5, '5 · Pas terrible. Le destin te regarde de travers.', ''],
    [12, '12 · Honnête. Ça passera, peut-être.', ''],
    [13, '13 · Joli jet ! Les dés sont avec toi.', ''],
    [19, '19 · Superbe ! Ta table va t’envier.', ''],
  ])('%i', (n, text, cls) => expect(d20Verdict(n)).toEqual({ text, cls }));
});

describe('veilTargetFor', () => {
  it.each([
    [0, 0.06, 0.06],
    [0, 0.24, 0.24],
    [160, 0.24, 0.62],
    [320, 0.06, 1],
    [2000, 0.42, 1],
    [-30, 0.24, 0.24],
  ])('scrolled %i px over base %f', (top, base, target) => expect(veilTargetFor(top, base)).toBeCloseTo(target, 6));
});

describe('the landing page’s text', () => {
  it('counts the styles the creation wizard offers', () => {
    const page = readFileSync('web/index.html', 'utf8');
    const NUMBERS = ['zéro', 'un', 'deux', 'trois', 'quatre', 'cinq', 'six', 'sept', 'huit', 'neuf', 'dix', 'onze', 'douze'];
    const said = /et (\S+) styles graphiques/.exec(page)?.[1];
    expect(said && NUMBERS.indexOf(said)).toBe(THEMES.length);
  });
});
