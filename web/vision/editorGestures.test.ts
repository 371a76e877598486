import { beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state, ui } from '../core/state';
import { editorPointerDown } from './editorGestures';

const press = (x: number, y: number) => editorPointerDown(new PointerEvent('pointerdown'), { x, y });

beforeEach(() => {
  state.grid = true;
  state.walls = [];
  state.doors = [];
  state.sources = [];
  ui.view = { x: 0, y: 0, s: 1 };
  ui.editMode = true;
  ui.wallStart = null;
  ui.selectedLightId = null;
});

describe('wall and door chains', () => {
  it('three clicks make two walls sharing their middle corner; a click on the last corner ends the chain', () => {
    ui.editorTool = 'wall';
    press(3, 2);
    press(130, 5);
    press(126, 190);
    expect(state.walls!.map(({ x1, y1, x2, y2 }) => [x1, y1, x2, y2])).toEqual([
      [0, 0, 128, 0],
      [128, 0, 128, 192],
    ]);
    press(129, 191);
    expect(state.walls).toHaveLength(2);
    expect(ui.wallStart).toBeNull();
  });

  it('a door takes exactly two clicks and never chains', () => {
    ui.editorTool = 'door';
    press(0, 0);
    press(64, 0);
    expect(state.doors).toMatchObject([{ x1: 0, y1: 0, x2: 64, y2: 0, open: false }]);
    expect(ui.wallStart).toBeNull();
  });

  it('with the grid off, corners are the exact pointer positions', () => {
    state.grid = false;
    ui.editorTool = 'wall';
    press(10.5, 20);
    press(90, 33.25);
    expect(state.walls![0]).toMatchObject({ x1: 10.5, y1: 20, x2: 90, y2: 33.25 });
  });
});

describe('lights and the eraser', () => {
  it('places a light unsnapped with its kind’s radius and selects it', () => {
    ui.editorTool = 'brazier';
    expect(press(100.5, 37)).toBe(true);
    expect(state.sources).toMatchObject([{ type: 'brazier', x: 100.5, y: 37, r: 6 }]);
    expect(ui.selectedLightId).toBe(state.sources![0].id);
  });

  it('prefers a light to a door and a door to a wall at the same spot, then pans over nothing', () => {
    state.sources = [{ id: 's', type: 'torch', x: 64, y: 0, r: 4 }];
    state.doors = [{ id: 'd', x1: 0, y1: 0, x2: 128, y2: 0, open: false }];
    state.walls = [{ id: 'w', x1: 0, y1: 0, x2: 128, y2: 0 }];
    ui.editorTool = 'erase';
    const left = () => [state.sources!.length, state.doors!.length, state.walls!.length];
    press(64, 2);
    expect(left()).toEqual([0, 1, 1]);
    press(64, 2);
    expect(left()).toEqual([0, 0, 1]);
    press(64, 2);
    expect(left()).toEqual([0, 0, 0]);
    expect(press(64, 2)).toBe('pan');
  });

  it('the select tool toggles a door, and pans over nothing with the light selection cleared', () => {
    state.doors = [{ id: 'd', x1: 0, y1: 0, x2: 128, y2: 0, open: false }];
    ui.editorTool = 'select';
    ui.selectedLightId = 'gone';
    press(60, 3);
    expect(state.doors[0].open).toBe(true);
    expect(press(60, 300)).toBe('pan');
    expect(ui.selectedLightId).toBeNull();
  });
});
