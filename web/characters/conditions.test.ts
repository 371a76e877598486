import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from './types';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { writableTable as state } from '../core/state';
import { CONDITIONS, clampConditionDuration, conditionsHtml, setConditionDuration, tickConditions, toggleCondition } from './conditions';
import { badgeLayout } from './conditionBadges';

/** A token on the board: changes reach a token through the table. */
function tok(extra: Partial<Token> = {}): Token {
  const t: Token = { id: 3, name: 'Nyx <i>', color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
  state.tokens = [t];
  return t;
}

let lines: string[];
let saves: number;

beforeEach(() => {
  declareAllFallbacks();
  lines = [];
  saves = 0;
  provideRoutine('showSystemLine', (html) => void lines.push(html));
  provideRoutine('postSystemLine', (html) => void lines.push(html));
  provideRoutine('doSave', () => void saves++);
});

describe('condition table', () => {
  it('holds fifteen conditions with distinct keys and an icon each', () => {
    expect(CONDITIONS).toHaveLength(15);
    expect(new Set(CONDITIONS.map((c) => c.key)).size).toBe(15);
    expect(CONDITIONS.every((c) => /^#[0-9a-f]{6}$/.test(c.color) && c.icon.startsWith('M'))).toBe(true);
  });
});

describe('durations', () => {
  it.each([
    [150, 99],
    ['150', 99],
    [0, 0],
    ['', 0],
    ['abc', 0],
    [-4, 0],
    [2.4, 2],
    ['2.6', 3],
    [Infinity, 0],
  ])('%j is stored as %i', (typed, stored) => {
    expect(clampConditionDuration(typed)).toBe(stored);
  });

  it('0 removes the timer; a known condition only', () => {
    const t = tok({ conds: ['prone'], condT: { prone: 3 } });
    setConditionDuration(t, 'prone', '');
    expect(t.condT).toEqual({});
    setConditionDuration(t, 'bogus', 5);
    expect(t.condT).toEqual({});
    expect(saves).toBe(1);
  });
});

describe('toggling', () => {
  it('removing a condition drops its duration; adding it again starts without one', () => {
    const t = tok({ conds: ['prone'], condT: { prone: 2 } });
    toggleCondition(t, 'prone');
    expect(t.conds).toEqual([]);
    expect(t.condT).toEqual({});
    toggleCondition(t, 'prone');
    expect(t.conds).toEqual(['prone']);
    expect(t.condT).toEqual({});
    expect(lines).toEqual(['<strong>Nyx &lt;i&gt;</strong> n’est plus à terre.', '<strong>Nyx &lt;i&gt;</strong> est maintenant à terre.']);
  });

  it('concentration has its own lines', () => {
    const t = tok();
    toggleCondition(t, 'concentration');
    toggleCondition(t, 'concentration');
    expect(lines).toEqual(['<strong>Nyx &lt;i&gt;</strong> se concentre sur un sort.', '<strong>Nyx &lt;i&gt;</strong> perd sa concentration.']);
  });
});

describe('ticking at each turn of the token', () => {
  it('ends the shorter one first, then the other, each with its line', () => {
    const t = tok({ conds: ['poisoned', 'stunned', 'prone'], condT: { poisoned: 1, stunned: 2 } });
    tickConditions(t);
    expect(t.conds).toEqual(['stunned', 'prone']);
    expect(t.condT).toEqual({ stunned: 1 });
    expect(lines).toEqual(['Fin d’effet : <strong>Nyx &lt;i&gt;</strong> n’est plus empoisonné.']);
    tickConditions(t);
    expect(t.conds).toEqual(['prone']);
    expect(lines.at(-1)).toBe('Fin d’effet : <strong>Nyx &lt;i&gt;</strong> n’est plus étourdi.');
    tickConditions(t);
    expect(lines).toHaveLength(2);
  });

  it('joins several endings in one line', () => {
    const t = tok({ conds: ['blinded', 'deafened'], condT: { blinded: 1, deafened: 1 } });
    tickConditions(t);
    expect(lines).toEqual(['Fin d’effet : <strong>Nyx &lt;i&gt;</strong> n’est plus aveuglé, assourdi.']);
  });

  it('drops a timer whose condition is gone, without a line', () => {
    const t = tok({ conds: [], condT: { prone: 1 } });
    tickConditions(t);
    expect(t.condT).toEqual({});
    expect(lines).toEqual([]);
  });

  it('does nothing without a token or timers', () => {
    expect(() => tickConditions(undefined)).not.toThrow();
    const t = tok({ conds: ['prone'] });
    tickConditions(t);
    expect(t.conds).toEqual(['prone']);
  });
});

describe('chips and badges', () => {
  it('shows every known chip, skips unknown keys, and the read-only view offers no control', () => {
    const keys = CONDITIONS.slice(0, 7).map((c) => c.key);
    const t = tok({ conds: [...keys, '<script>'], condT: { prone: 2 } });
    const html = conditionsHtml(t);
    expect(html.match(/class="cchip on"/g)).toHaveLength(7);
    expect(html).not.toContain('script');
    expect(html).toContain('value="2" placeholder="∞"');
    const reduced = conditionsHtml(t, true);
    expect(reduced).not.toMatch(/data-cond|data-cdur|condAdd/);
    expect(reduced).toContain('2 r.');
  });

  it.each([
    [7, 40, 6, 12],
    [1, 10, 1, 8],
    [3, 100, 3, 30],
  ])('%i conditions on radius %i: %i badges of radius %i', (count, r, shown, b) => {
    const spots = badgeLayout(count, 0, 0, r);
    expect(spots).toHaveLength(shown);
    expect(spots.every((s) => s.b === b && Math.abs(Math.hypot(s.x, s.y) - (r + 2)) < 1e-9)).toBe(true);
  });

  it('centres the row on the upper-right diagonal', () => {
    const [only] = badgeLayout(1, 0, 0, 20);
    expect(only.x).toBeCloseTo(22 * Math.SQRT1_2);
    expect(only.y).toBeCloseTo(-22 * Math.SQRT1_2);
  });
});
