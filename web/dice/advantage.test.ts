import { afterEach, describe, expect, it } from 'vitest';
import { ui } from '../core/state';
import { applyAdvantage, consumeAdvantage } from './advantage';

afterEach(() => {
  ui.advantageMode = 0;
});

describe('applyAdvantage', () => {
  const cases: { formula: string; mode: 1 | -1 | 0; rewritten: string | null }[] = [
    { formula: '1d20+5', mode: 1, rewritten: '2d20kh1+5' },
    { formula: '1d20+5', mode: -1, rewritten: '2d20kl1+5' },
    { formula: 'd20', mode: 1, rewritten: '2d20kh1' },
    { formula: 'D20-1', mode: 1, rewritten: '2d20kh1-1' },
    { formula: '1D20 + 3', mode: -1, rewritten: '2d20kl1 + 3' },
    { formula: '1d20+5', mode: 0, rewritten: null },
    { formula: '1d200', mode: 1, rewritten: null },
    { formula: '2d20', mode: 1, rewritten: null },
    { formula: '1d8+3', mode: 1, rewritten: null },
    { formula: '1d100', mode: -1, rewritten: null },
    // Already choosing its die: rewriting would give the unreadable 2d20kh1kh1.
    { formula: '1d20kh1', mode: 1, rewritten: null },
    { formula: '1d20 kl1+2', mode: -1, rewritten: null },
    // Spaces vanish when the formula is read: this is a d205, not a d20.
    { formula: '1d20 5', mode: 1, rewritten: null },
  ];
  it.each(cases)('$formula with mode $mode', ({ formula, mode, rewritten }) => {
    ui.advantageMode = mode;
    expect(applyAdvantage(formula)).toBe(rewritten);
    expect(ui.advantageMode).toBe(mode);
  });

  it('is used up with a note naming it', () => {
    ui.advantageMode = -1;
    expect(consumeAdvantage()).toBe('avec désavantage');
    expect(ui.advantageMode).toBe(0);
    ui.advantageMode = 1;
    expect(consumeAdvantage()).toBe('avec avantage');
  });
});
