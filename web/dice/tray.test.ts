import { beforeEach, describe, expect, it } from 'vitest';
import { changeDicePool, dicePoolCount, dicePoolFormula, renderDiceTray, takeDicePool } from './tray';

beforeEach(() => {
  document.body.innerHTML = '<div id="diceBtns"></div><div id="poolBox" hidden><button id="poolRoll"></button></div>';
  renderDiceTray();
  takeDicePool();
});

describe('the dice pool', () => {
  const cases: { changes: [number, 1 | -1][]; formula: string; count: number }[] = [
    { changes: [], formula: '', count: 0 },
    { changes: [[20, 1], [6, 1], [6, 1]], formula: '2d6+1d20', count: 3 },
    { changes: [[100, 1], [4, 1], [8, 1], [8, -1]], formula: '1d4+1d100', count: 2 },
    { changes: [[6, -1], [12, -1]], formula: '', count: 0 },
    { changes: Array.from({ length: 31 }, (): [number, 1] => [6, 1]), formula: '30d6', count: 30 },
    { changes: [[7, 1]], formula: '', count: 0 },
  ];
  it.each(cases)('gives "$formula"', ({ changes, formula, count }) => {
    for (const [faces, delta] of changes) changeDicePool(faces, delta);
    expect(dicePoolFormula()).toBe(formula);
    expect(dicePoolCount()).toBe(count);
    expect(document.querySelector('#poolBox')!.hasAttribute('hidden')).toBe(count === 0);
  });

  it('shows the counts and empties when taken', () => {
    changeDicePool(6, 1);
    changeDicePool(6, 1);
    changeDicePool(20, 1);
    expect(document.querySelector('#poolRoll')!.innerHTML).toBe('Lancer <b>2d6 + 1d20</b>');
    expect(document.querySelector('.die[data-d="6"] .pc')!.textContent).toBe('2');
    expect(takeDicePool()).toBe('2d6+1d20');
    expect(document.querySelectorAll('.die .pc, .die.on')).toHaveLength(0);
    expect(takeDicePool()).toBe('');
  });
});
