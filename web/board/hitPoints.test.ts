import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { provideRoutine } from '../core/routines';
import { writableTable as state } from '../core/state';
import { declareAllFallbacks } from '../fallbacks';
import { absorbTempHp, applyHpChange, changeHitPoints } from './hitPoints';

function tok(extra: Partial<Token> = {}): Token {
  return { id: 1, name: 'Ogre <b>', color: '#7d2018', x: 0, y: 0, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...extra };
}

let lines: string[];
let saves: number;

beforeEach(() => {
  declareAllFallbacks();
  lines = [];
  saves = 0;
  provideRoutine('postSystemLine', (html) => void lines.push(html));
  provideRoutine('doSave', () => void saves++);
});

describe('hit-point changes', () => {
  it.each([
    // hp, max, thp, amount → hp, thp
    ['12 damage on 5 temporary and 4 ordinary', 4, 10, 5, -12, -3, 0],
    ['damage smaller than the temporary points', 4, 10, 5, -3, 4, 2],
    ['damage without temporary points', 8, 10, undefined, -3, 5, undefined],
    ['damage on a token above its maximum keeps the surplus', 30, 24, 0, -2, 28, 0],
    ['healing stops at the maximum', 8, 10, undefined, 5, 10, undefined],
    ['healing never pulls a token above its maximum down', 30, 24, undefined, 5, 30, undefined],
    ['negative temporary points absorb nothing', 4, 10, -3, -2, 2, -3],
  ])('%s', (_case, hp, max, thp, amount, hpAfter, thpAfter) => {
    const t = tok({ hp, max, thp });
    changeHitPoints(t, amount);
    expect(t.hp).toBe(hpAfter);
    expect(t.thp).toBe(thpAfter);
  });

  it('absorbs at most the damage', () => {
    const t = tok({ thp: 8 });
    expect(absorbTempHp(t, 3)).toBe(3);
    expect(t.thp).toBe(5);
  });

  it('tells the table, escaped, how much went on temporary points and that it collapses, and saves once', () => {
    const t = tok({ hp: 4, thp: 5 });
    state.tokens = [t];
    applyHpChange(t, -12);
    expect(lines).toEqual(['<strong>Ogre &lt;b&gt;</strong> subit <b>12</b> dégâts (dont 5 sur ses PV temporaires) et s’effondre.']);
    expect(saves).toBe(1);
  });

  it('tells a healing, and ignores an amount that is not a number', () => {
    const t = tok({ hp: 2 });
    state.tokens = [t];
    applyHpChange(t, 3);
    applyHpChange(t, Number.NaN);
    applyHpChange(t, Infinity);
    expect(lines).toEqual(['<strong>Ogre &lt;b&gt;</strong> regagne <b>3</b> PV.']);
    expect(t.hp).toBe(5);
  });
});
