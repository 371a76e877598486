import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { writableTable as state, ui } from '../core/state';
import { provideRoutine } from '../core/routines';
import { bindMapPanel, renderMapPanel } from './mapPanel';
import { placeDemoCrypt } from './demoTable';
import type { MapTile } from './types';

const PANEL = `<div id="mapList"></div><span id="ambLbl"></span><span id="ambientV"></span><input id="ambient" type="range">
  <div id="mapProps" hidden><span id="scaleV"></span><span id="angV"></span><input id="mapAng"><input id="mapScale"><input id="mapCells"><input id="mapName"></div>
  <button id="backDel" hidden></button><button id="clearBoard">Vider le plateau</button>`;

const map = (id: string, over: Partial<MapTile> = {}): MapTile => ({ id, key: `img-${id}`, kind: 'img', name: `Carte ${id}`, x: 0, y: 0, w: 640, h: 384, scale: 1, ...over });
const lines: string[] = [];

beforeAll(() => {
  document.body.innerHTML = PANEL;
  bindMapPanel();
  provideRoutine('showSystemLine', (html) => void lines.push(html));
  provideRoutine('renderMapEditor', renderMapPanel);
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'Date'] });
  lines.length = 0;
  state.maps = [map('a'), map('b', { x: 640, ambient: 0.2 })];
  state.walls = [{ id: 'w', x1: 0, y1: 0, x2: 64, y2: 0 }];
  state.doors = [];
  state.sources = [];
  state.marks = [];
  state.ambient = 0.7;
  ui.selectedMapId = null;
});
afterEach(() => vi.useRealTimers());

const clearButton = () => document.getElementById('clearBoard')!;

describe('#clearBoard', () => {
  it('disarms by itself 3 s after a single click', () => {
    clearButton().click();
    expect(clearButton().textContent).toBe('Confirmer : tout retirer ?');
    vi.advanceTimersByTime(3000);
    expect(clearButton().textContent).toBe('Vider le plateau');
    // Clicked again after that, it arms anew instead of clearing.
    clearButton().click();
    expect(state.maps).toHaveLength(2);
    vi.advanceTimersByTime(3000);
  });

  it('empties the board on a second click 2 s later, keeping the tokens', () => {
    state.tokens = [{ id: 1, name: 'A', color: '#000000', x: 0, y: 0, size: 1 } as never];
    clearButton().click();
    vi.advanceTimersByTime(2000);
    clearButton().click();
    expect([state.maps, state.walls]).toEqual([[], []]);
    expect(state.tokens).toHaveLength(1);
    expect(clearButton().textContent).toBe('Vider le plateau');
    // The arming of the first click must not reset the label of a later arming.
    clearButton().click();
    vi.advanceTimersByTime(1500);
    expect(clearButton().textContent).toBe('Confirmer : tout retirer ?');
  });
});

describe('renderMapPanel', () => {
  it('lists the maps topmost first, and shows the table’s darkness with no map chosen', () => {
    renderMapPanel();
    const items = [...document.querySelectorAll<HTMLElement>('#mapList .mi')];
    expect(items.map((b) => b.dataset.map)).toEqual(['b', 'a']);
    expect(items[0].textContent).toBe('Carte b10 × 6 cases');
    expect(document.getElementById('ambLbl')!.textContent).toBe('Obscurité · toutes les cartes');
    expect(document.getElementById('ambientV')!.textContent).toBe('70 %');
    expect(document.getElementById('mapProps')!.hidden).toBe(true);
  });

  it('escapes a map’s name and shows its own darkness once chosen', () => {
    state.maps![1].name = '<img src=x onerror=alert(1)>';
    ui.selectedMapId = 'b';
    renderMapPanel();
    expect(document.querySelector('#mapList img')).toBeNull();
    expect(document.getElementById('ambientV')!.textContent).toBe('20 %');
    expect(document.getElementById('mapProps')!.hidden).toBe(false);
  });

  it('says so when the board is empty', () => {
    state.maps = [];
    renderMapPanel();
    expect(document.getElementById('mapList')!.textContent).toContain('Le plateau est vide.');
  });
});

describe('placeDemoCrypt', () => {
  it('lays the crypt once, under the other maps, with its walls, door and torches', () => {
    placeDemoCrypt();
    expect(state.maps!.map((m) => m.id)).toEqual(['demo', 'a', 'b']);
    const counts = [state.walls!.length, state.doors!.length, state.sources!.length];
    expect(counts.every((n) => n > 0)).toBe(true);
    expect(ui.selectedMapId).toBe('demo');
    placeDemoCrypt();
    expect([state.walls!.length, state.doors!.length, state.sources!.length]).toEqual(counts);
    expect(lines).toEqual(['La crypte des gobelins est posée sur le plateau.', 'La crypte d’exemple est déjà sur le plateau.']);
  });
});
