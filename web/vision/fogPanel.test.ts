import { beforeEach, describe, expect, it } from 'vitest';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { fogPanelHtml, MAX_REVEAL_ALL_CELLS, revealAllCells } from './fogPanel';
import { fogBrush } from './fogReveals';

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  ui.fogBrushMode = false;
  fogBrush.size = 1;
});

describe('revealing the whole map', () => {
  it.each([
    ['one cell', { x: 0, y: 0, w: 64, h: 64 }, 1],
    ['edges off the grid take the cells they touch', { x: -10, y: 5, w: 64, h: 64 }, 4],
    ['exactly the cap', { x: 0, y: 0, w: 200 * 64, h: 200 * 64 }, MAX_REVEAL_ALL_CELLS],
    ['250 × 200 cells is refused', { x: 0, y: 0, w: 250 * 64, h: 200 * 64 }, null],
    ['a huge map is refused without counting cell by cell', { x: 0, y: 0, w: 1e9, h: 1e9 }, null],
    ['a rectangle that is not a number', { x: NaN, y: 0, w: 64, h: 64 }, null],
  ])('%s', (_case, m, count) => {
    const keys = revealAllCells(m);
    expect(keys === null ? null : keys.length).toBe(count);
  });

  it('names cells by column and row', () => {
    expect(revealAllCells({ x: -64, y: 0, w: 128, h: 64 })).toEqual(['-1,0', '0,0']);
  });
});

describe('the panel', () => {
  function root(): HTMLElement {
    const div = document.createElement('div');
    div.innerHTML = fogPanelHtml();
    return div;
  }
  const pressed = (r: HTMLElement) => [...r.querySelectorAll('[aria-pressed="true"]')].map((b) => b.textContent);

  it('with the fog off holds only the switch and its legend', () => {
    const r = root();
    expect(pressed(r)).toEqual(['Désactivé']);
    expect(r.querySelector('[data-fogpaint]')).toBeNull();
    expect(r.querySelector('.legend')!.textContent).toMatch(/^Active le brouillard/);
  });

  it('with the fog on shows the brush, its size, the buttons and the line-of-sight box', () => {
    state.fog = true;
    state.fogLOS = false;
    ui.fogBrushMode = 'hide';
    fogBrush.size = 5;
    const r = root();
    expect(pressed(r)).toEqual(['Activé', 'Cacher', '5×5']);
    expect([...r.querySelectorAll('[data-fogbrush]')].map((b) => b.textContent)).toEqual(['1×1', '3×3', '5×5', '9×9']);
    expect(r.querySelector<HTMLInputElement>('#fogLos')!.checked).toBe(false);
    expect(r.querySelector('#fogForget')!.textContent).toBe('Oublier les zones déjà explorées');
    expect(r.querySelector('.legend b')!.textContent).toBe('Vision');
  });
});
