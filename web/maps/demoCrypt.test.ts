import { describe, expect, it } from 'vitest';
import { writableTable as state } from '../core/state';
import { demoFloorCells, demoRandom, isDemoFloor, makeDemoDoors, makeDemoLights, makeDemoWalls, resetDemoRandom } from './demoCrypt';
import { fillDemoCrypt } from './demoTable';

describe('demonstration crypt plan', () => {
  it('has 148 floor cells and 18 walls, horizontal ones first, on cell lines', () => {
    expect(demoFloorCells.size).toBe(148);
    const walls = makeDemoWalls();
    expect(walls).toHaveLength(18);
    const firstVertical = walls.findIndex((w) => w.x1 === w.x2);
    expect(walls.slice(0, firstVertical).every((w) => w.y1 === w.y2)).toBe(true);
    expect(walls.slice(firstVertical).every((w) => w.x1 === w.x2)).toBe(true);
    for (const w of walls) for (const v of [w.x1, w.y1, w.x2, w.y2]) expect(v % 64).toBe(0);
    expect(new Set(walls.map((w) => w.id)).size).toBe(18);
  });

  it('encloses every floor cell side that faces rock, and nothing else', () => {
    const covered = (x1: number, y1: number, x2: number, y2: number) =>
      makeDemoWalls().some((w) => Math.min(w.x1, w.x2) <= x1 && Math.max(w.x1, w.x2) >= x2 && Math.min(w.y1, w.y2) <= y1 && Math.max(w.y1, w.y2) >= y2 && (w.x1 === w.x2 ? x1 === x2 && x1 === w.x1 : y1 === y2 && y1 === w.y1));
    for (const key of demoFloorCells) {
      const [c, r] = key.split(',').map(Number);
      const x = c * 64;
      const y = r * 64;
      expect(covered(x, y, x + 64, y)).toBe(!isDemoFloor(c, r - 1));
      expect(covered(x, y, x, y + 64)).toBe(!isDemoFloor(c - 1, r));
    }
  });

  it('puts the door between two floor cells, with no wall under it', () => {
    const [door] = makeDemoDoors();
    expect(door).toEqual({ id: 'dd1', x1: 576, y1: 704, x2: 576, y2: 768, open: false });
    expect(isDemoFloor(8, 11) && isDemoFloor(9, 11)).toBe(true);
    expect(makeDemoWalls().some((w) => w.x1 === 576 && w.x2 === 576 && Math.min(w.y1, w.y2) < 768 && Math.max(w.y1, w.y2) > 704)).toBe(false);
  });

  it('places eight torches d0 to d7', () => {
    const lights = makeDemoLights();
    expect(lights.map((l) => l.id)).toEqual(['d0', 'd1', 'd2', 'd3', 'd4', 'd5', 'd6', 'd7']);
    expect(lights[0]).toEqual({ id: 'd0', type: 'torch', x: 2.15 * 64, y: 3.6 * 64, r: 4.2 });
  });
});

describe('demoRandom', () => {
  it('follows the minimal standard sequence from 42, again after a reset', () => {
    resetDemoRandom();
    const first = [demoRandom(), demoRandom()];
    expect(first[0]).toBe(705894 / 2147483647);
    expect(first[1]).toBe((705894 * 16807) % 2147483647 / 2147483647);
    resetDemoRandom();
    expect([demoRandom(), demoRandom()]).toEqual(first);
  });

  it('stays within (0, 1) over a long run', () => {
    resetDemoRandom();
    for (let n = 0; n < 20000; n++) {
      const v = demoRandom();
      expect(v > 0 && v < 1).toBe(true);
    }
  });
});

describe('fillDemoCrypt', () => {
  it('replaces only missing lists; an empty list of walls stays empty', () => {
    state.maps = null;
    state.walls = [];
    state.doors = null;
    state.sources = null;
    fillDemoCrypt(state);
    expect(state.walls).toEqual([]);
    expect(state.maps?.[0]).toMatchObject({ id: 'demo', kind: 'demo', name: 'Crypte des Gobelins', w: 1216, h: 960, scale: 1 });
    expect(state.doors).toHaveLength(1);
    expect(state.sources).toHaveLength(8);
  });
});
