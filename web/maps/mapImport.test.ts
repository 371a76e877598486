import { afterEach, describe, expect, it, vi } from 'vitest';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { writableTable as state, ui } from '../core/state';
import { imageStore } from './imageStore';
import { fittedSize, mapNameFromFile, newMapPosition, releaseStoredFile } from './mapImport';

afterEach(() => {
  vi.restoreAllMocks();
  session.role = 'local';
  state.maps = null;
  state.backdrop = false;
  state.scenes = undefined;
  ui.view = { x: 0, y: 0, s: 1 };
});

describe('import sizes and names', () => {
  it.each([
    [6400, 3200, 3200, [3200, 1600]],
    [1000, 800, 3200, [1000, 800]],
    [3000, 1001, 640, [640, 214]],
  ])('%i × %i within %i is %j', (w, h, longest, size) => expect(fittedSize(w, h, longest)).toEqual(size));

  it.each([
    ['crypte_du-nord.v2.png', 'crypte du nord.v2'],
    ['a__--b.jpg', 'a b'],
    ['.png', 'Carte'],
    ['x'.repeat(60) + '.png', 'x'.repeat(40)],
  ])('%s is named "%s"', (file, name) => expect(mapNameFromFile(file)).toBe(name));

  it('lands a new map centred under the view, on a grid corner when the grid is on', () => {
    ui.view = { x: 100, y: 50, s: 0.5 };
    state.grid = true;
    const p = newMapPosition(1000, 800, 300, 200);
    expect(p.x % 64).toBe(0);
    expect(p.y % 64).toBe(0);
    state.grid = false;
    expect(newMapPosition(1000, 800, 300, 200)).toEqual({ x: 650, y: 600 });
    state.grid = true;
  });

  it('lands a new map a cell to the right of the maps already placed, level with their top', () => {
    state.maps = [
      { id: 't1', key: 'a', kind: 'img', name: 'A', x: 0, y: 128, w: 640, h: 320, scale: 1 },
      { id: 't2', key: 'b', kind: 'img', name: 'B', x: -256, y: 64, w: 320, h: 320, scale: 1 },
    ];
    expect(newMapPosition(1000, 800, 300, 200)).toEqual({ x: 704, y: 64 });
  });
});

describe('releaseStoredFile', () => {
  it('keeps a file that a map still uses, or that local undo or versions still hold', () => {
    const del = vi.spyOn(imageStore, 'del').mockResolvedValue(undefined);
    state.maps = [{ id: 't1', key: 'imgA', kind: 'img', name: 'A', x: 0, y: 0, w: 10, h: 10, scale: 1 }];
    releaseStoredFile('imgA');
    expect(del).not.toHaveBeenCalled();

    state.maps = [];
    session.role = 'local';
    vi.spyOn(routines, 'isAssetKeyHeld').mockReturnValue(true);
    releaseStoredFile('imgA');
    expect(del).not.toHaveBeenCalled();

    vi.spyOn(routines, 'isAssetKeyHeld').mockReturnValue(false);
    releaseStoredFile('imgA');
    expect(del).toHaveBeenCalledWith('imgA');
  });

  it('keeps a backdrop that another scene still uses', () => {
    const del = vi.spyOn(imageStore, 'del').mockResolvedValue(undefined);
    vi.spyOn(routines, 'isAssetKeyHeld').mockReturnValue(false);
    state.scenes = [{ id: 's2', name: 'Port', pjPos: {}, view: null, backdrop: 'bkX', maps: [] }];
    releaseStoredFile('bkX');
    expect(del).not.toHaveBeenCalled();
  });
});
