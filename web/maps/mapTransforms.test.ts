import { beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state, ui } from '../core/state';
import type { Token } from '../model/token';
import { mapAngle } from '../vision/mapGeometry';
import { dragMap, normalizeAngle, rotateMapTo, setMapScale, startMapDrag, turnMap } from './mapTransforms';
import type { MapTile } from './types';

const token = (id: number, x: number, y: number): Token => ({ id, name: `T${id}`, color: '#2f5aa8', x, y, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, pj: false }) as Token;

/** A 10 × 6 cell map at (0, 0) with a wall, a light, a template, a stroke and a token on it. */
function setBoard(over: Partial<MapTile> = {}): MapTile {
  const map: MapTile = { id: 't1', key: 'img1', kind: 'img', name: 'Carte', x: 0, y: 0, w: 640, h: 384, scale: 1, ...over };
  state.maps = [map];
  state.walls = [{ id: 'w1', x1: 64, y1: 64, x2: 192, y2: 64 }];
  state.doors = [];
  state.sources = [{ id: 's1', type: 'torch', x: 128, y: 192, r: 4 }];
  state.marks = [
    { id: 'm1', kind: 'circle', x: 320, y: 128, ex: 384, ey: 128 },
    { id: 'm2', kind: 'draw', pts: [100, 100, 110, 120] },
  ];
  state.tokens = [token(1, 2, 3), token(2, 20, 20)];
  return map;
}

beforeEach(() => {
  state.grid = true;
  ui.view = { x: 0, y: 0, s: 1 };
});

describe('normalizeAngle', () => {
  it.each([
    [0, 0],
    [180, 180],
    [-180, 180],
    [270, -90],
    [-90, -90],
    [725.04, 5],
    [359.96, 0],
    [-0, 0],
  ])('%s → %s', (a, want) => expect(normalizeAngle(a)).toBe(want));
});

describe('turnMap', () => {
  it.each([
    [45, 'ccw', 0],
    [45, 'cw', 90],
    [90, 'cw', 180],
    [180, 'cw', -90],
    [0, 'ccw', -90],
  ] as const)('from %s°, %s lands on %s°', (from, kind, want) => {
    const map = setBoard({ ang: from });
    turnMap(map, kind);
    expect(mapAngle(map)).toBe(want);
  });

  it('drops an angle of 0 and the legacy quarter turns', () => {
    const map = setBoard({ rot: 1 });
    turnMap(map, 'ccw');
    expect(map).not.toHaveProperty('ang');
    expect(map).not.toHaveProperty('rot');
  });

  it('mirrors a map turned by 30° to −30° with fx, and back', () => {
    const map = setBoard({ ang: 30 });
    turnMap(map, 'h');
    expect([map.ang, map.fx]).toEqual([-30, true]);
    turnMap(map, 'h');
    expect(map.ang).toBe(30);
    expect(map).not.toHaveProperty('fx');
  });

  it('a mirror carries the contents across the centre and keeps the map in place', () => {
    const map = setBoard();
    turnMap(map, 'h');
    expect([map.x, map.y]).toEqual([0, 0]);
    expect(state.walls![0]).toMatchObject({ x1: 576, x2: 448, y1: 64 });
    expect(state.sources![0]).toMatchObject({ x: 512, y: 192 });
    expect(state.marks[1].pts).toEqual([540, 100, 530, 120]);
    // The token's centre (2.5, 3.5) mirrors to (7.5, 3.5): its corner lands on cell 7.
    expect([state.tokens[0].x, state.tokens[0].y]).toEqual([7, 3]);
    expect([state.tokens[1].x, state.tokens[1].y]).toEqual([20, 20]);
  });

  it('a quarter turn with the grid lands the corner and whole-cell tokens on whole cells', () => {
    const map = setBoard({ w: 640, h: 320 });
    turnMap(map, 'cw');
    expect([map.x / 64, map.y / 64].every(Number.isInteger)).toBe(true);
    const t = state.tokens[0];
    expect(Number.isInteger(t.x) && Number.isInteger(t.y)).toBe(true);
  });
});

describe('rotateMapTo', () => {
  it('ignores a turn under 0.05°', () => {
    const map = setBoard({ ang: 10 });
    expect(rotateMapTo(map, 10.04, false)).toBe(false);
    expect(rotateMapTo(map, 10.1, false)).toBe(true);
  });
});

describe('setMapScale', () => {
  it('at 200 % doubles the distances of walls, lights and marks from the corner; tokens stay', () => {
    const map = setBoard({ x: 64, y: 0 });
    state.walls = [{ id: 'w1', x1: 128, y1: 64, x2: 192, y2: 64 }];
    setMapScale(map, 2);
    expect(map.scale).toBe(2);
    expect(state.walls[0]).toMatchObject({ x1: 192, y1: 128, x2: 320, y2: 128 });
    expect(state.sources![0]).toMatchObject({ x: 192, y: 384 });
    expect(state.marks[0]).toMatchObject({ x: 576, ex: 704 });
    expect([state.tokens[0].x, state.tokens[0].y]).toEqual([2, 3]);
  });

  it.each([
    [0.01, 0.1],
    [9, 4],
  ])('clamps %s to %s', (s, want) => {
    const map = setBoard();
    setMapScale(map, s);
    expect(map.scale).toBe(want);
  });
});

describe('dragMap', () => {
  it.each([
    [true, 100, 70, [128, 64], [4, 4]],
    [false, 100, 70, [100, 70], [3.56, 4.09]],
  ])('grid %s: pointer moved by (%s, %s)', (grid, dx, dy, corner, cells) => {
    state.grid = grid;
    const map = setBoard();
    const drag = startMapDrag(map, { x: 10, y: 10 });
    dragMap(drag, { x: 10 + dx, y: 10 + dy });
    expect([map.x, map.y]).toEqual(corner);
    expect([state.tokens[0].x, state.tokens[0].y]).toEqual(cells);
    expect([state.tokens[1].x, state.tokens[1].y]).toEqual([20, 20]);
    expect(state.walls![0].x1).toBe(64 + corner[0]);
  });
});
