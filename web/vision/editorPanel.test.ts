import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state, ui } from '../core/state';
import { provideRoutine } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { renderMapPanel } from '../maps/mapPanel';
import { renderEditorPanel } from './editorPanel';
import { install } from './editorInstall';
import { bindEscapeKey } from '../core/escape-key';

const PANEL = `<canvas id="cv"></canvas><div id="ptools"></div><button id="editBtn"></button>
  <div id="mapEditor" hidden><div id="ltools"></div>
  <span id="ambLbl"></span><span id="ambientV"></span><input id="ambient" type="range" min="0" max="95" step="5">
  <div id="srcProps" hidden><span id="srcName"></span><span id="srcRadiusV"></span><input id="srcRadius" type="range" min="1" max="12" step="0.5"><button id="srcDel"></button></div>
  <button id="editDone"></button></div>`;

beforeAll(() => {
  document.body.innerHTML = PANEL;
  bindEscapeKey();
  install();
  provideRoutine('renderMapPanel', renderMapPanel);
});

beforeEach(() => {
  state.maps = [
    { id: 'a', kind: 'img', name: 'A', x: 0, y: 0, w: 64, h: 64, scale: 1, ambient: 0.1 },
    { id: 'b', kind: 'img', name: 'B', x: 64, y: 0, w: 64, h: 64, scale: 1 },
  ];
  state.sources = [{ id: 's1', type: 'magic', x: 10, y: 10, r: 5 }];
  state.ambient = 0.7;
  ui.editMode = false;
  ui.selectedMapId = null;
  ui.selectedLightId = null;
  ui.wallStart = null;
});

const el = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;

function slide(id: string, value: number): void {
  el<HTMLInputElement>(id).value = String(value);
  el(id).dispatchEvent(new Event('input'));
}

describe('editor panel', () => {
  it('opens and closes with the edit button, hiding the board tools meanwhile', () => {
    ui.wallStart = { x: 0, y: 0 };
    el('editBtn').click();
    expect([ui.editMode, el('mapEditor').hidden, el('ptools').classList.contains('undereditor'), ui.wallStart]).toEqual([true, false, true, null]);
    el('editDone').click();
    expect([ui.editMode, el('mapEditor').hidden, el('ptools').classList.contains('undereditor')]).toEqual([false, true, false]);
  });

  it('a tool button presses itself and drops a pending corner', () => {
    ui.editMode = true;
    ui.wallStart = { x: 5, y: 5 };
    el('ltools').querySelector<HTMLElement>('[data-tool="door"]')!.click();
    expect(ui.editorTool).toBe('door');
    expect(ui.wallStart).toBeNull();
    expect(el('ltools').querySelector('[aria-pressed="true"]')?.getAttribute('data-tool')).toBe('door');
  });

  it('darkness with no map chosen sets the table’s and overwrites every map’s own', () => {
    slide('ambient', 40);
    expect([state.ambient, state.maps!.map((m) => m.ambient)]).toEqual([0.4, [0.4, 0.4]]);
  });

  it('darkness with a map chosen sets that map’s only', () => {
    ui.selectedMapId = 'b';
    slide('ambient', 95);
    expect([state.ambient, state.maps!.map((m) => m.ambient)]).toEqual([0.7, [0.1, 0.95]]);
  });

  it('shows the chosen light’s radius, changes it, and Delete removes it', () => {
    ui.editMode = true;
    ui.selectedLightId = 's1';
    renderEditorPanel();
    expect([el('srcProps').hidden, el('srcName').textContent, el('srcRadiusV').textContent]).toEqual([false, 'Feu follet · rayon', '7,5 m']);
    slide('srcRadius', 2.5);
    expect(state.sources![0].r).toBe(2.5);
    expect(el('srcRadiusV').textContent).toBe('3,8 m');
    const key = new KeyboardEvent('keydown', { key: 'Delete', cancelable: true });
    window.dispatchEvent(key);
    expect([state.sources, ui.selectedLightId, key.defaultPrevented, el('srcProps').hidden]).toEqual([[], null, true, true]);
  });

  it('a table put back without the chosen light lets go of it', () => {
    ui.editMode = true;
    ui.selectedLightId = 's1';
    renderEditorPanel();
    changeTable({ whole: true }, (table) => (table.sources = []));
    expect([ui.selectedLightId, el('srcProps').hidden]).toEqual([null, true]);
  });

  it('Escape drops a pending corner first, then leaves the editor', () => {
    ui.editMode = true;
    ui.wallStart = { x: 1, y: 1 };
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect([ui.wallStart, ui.editMode]).toEqual([null, true]);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(ui.editMode).toBe(false);
  });
});
