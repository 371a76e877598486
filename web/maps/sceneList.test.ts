import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { applySnapshot } from '../core/undo';
import { install } from './install';
import { renderScenes } from './sceneList';
import { renameScene } from './scenes';

const LIST = `<h1 id="sceneTitle"></h1><div id="prepBar" hidden><span id="prepTxt"></span></div>
  <button id="scenesBtn"></button><div id="scenesPanel"><div id="sceneList"></div></div>`;

const title = () => document.getElementById('sceneTitle')!.textContent;
const listedNames = () =>
  [...document.querySelectorAll<HTMLElement>('#sceneList .sname2, #sceneList .sname')].map((el) =>
    el instanceof HTMLInputElement ? el.value : el.textContent,
  );
const nameField = () => document.querySelector<HTMLInputElement>('#sceneList .sname2')!;

beforeAll(() => {
  document.body.innerHTML = LIST;
  install();
});

beforeEach(() => {
  (document.activeElement as HTMLElement | null)?.blur();
  replaceTable(state, initialTableState());
  Object.assign(state, {
    scenes: [
      { id: 'a', name: 'Crypte', pjPos: {}, view: null },
      { id: 'b', name: 'Forêt', pjPos: {}, view: null },
    ],
    scene: 'a',
    partyScene: 'a',
  });
  renderScenes();
});

describe('the scene list after a change of the table', () => {
  it.each([
    ['a rename', () => renameScene('Crypte basse')],
    [
      'an undo to a table where the scene had another name',
      () => {
        const earlier = structuredClone(state);
        earlier.scenes![0].name = 'Crypte basse';
        applySnapshot(earlier);
      },
    ],
  ])('shows the new name after %s', (_case, change) => {
    expect(title()).toBe('Crypte');
    change();
    expect(title()).toBe('Crypte basse');
    expect(listedNames()).toEqual(['Crypte basse', 'Forêt']);
  });

  it('keeps the name field being typed in, while the title follows it', () => {
    const field = nameField();
    field.focus();
    field.value = 'Crypte haute';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    expect(title()).toBe('Crypte haute');
    expect(nameField()).toBe(field);
    expect(document.activeElement).toBe(field);
  });
});
