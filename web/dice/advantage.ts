// The one-shot advantage or disadvantage of the dice bar: armed by its buttons, used up by the
// next roll that begins with a single d20.
import { queryElement } from '../core/helpers';
import { ui } from '../core/state';

// A d20 followed by more digits is another die (d200, or "1d20 5", which reads as a d205), and
// one followed by a keep suffix already chooses its die: rewriting either breaks the formula.
const LEADING_D20 = /^1?d20(?!\s*[0-9k])/i;

export function applyAdvantage(formula: string): string | null {
  if (ui.advantageMode === 0 || !LEADING_D20.test(formula)) return null;
  return formula.replace(LEADING_D20, ui.advantageMode === 1 ? '2d20kh1' : '2d20kl1');
}

export function consumeAdvantage(): string {
  const note = ui.advantageMode === 1 ? 'avec avantage' : 'avec désavantage';
  ui.advantageMode = 0;
  renderAdvantageButtons();
  return note;
}

export function renderAdvantageButtons(): void {
  queryElement('#advBtn')?.setAttribute('aria-pressed', String(ui.advantageMode === 1));
  queryElement('#disBtn')?.setAttribute('aria-pressed', String(ui.advantageMode === -1));
}

export function toggleAdvantage(mode: 1 | -1): void {
  ui.advantageMode = ui.advantageMode === mode ? 0 : mode;
  renderAdvantageButtons();
}
