import { beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state } from '../core/state';
import { isDemoFloor, makeDemoDoors, makeDemoWalls } from '../maps/demoCrypt';
import { buildDemoMap } from '../maps/demoTable';
import type { MapTile } from '../model/maps';
import { getOccluders, visibilityPolygon } from './lineOfSight';
import { plainCastPolygon } from './plainRayCast';
import { invalidateGeometry } from './signals';

const tile = (over: Partial<MapTile>): MapTile => ({ id: 't', kind: 'img', name: 'M', x: 0, y: 0, w: 100, h: 100, scale: 1, ...over });

beforeEach(() => {
  state.maps = [];
  state.walls = [];
  state.doors = [];
  invalidateGeometry();
});

describe('occluders', () => {
  it('follows a turned map only once the geometry is invalidated', () => {
    state.maps = [tile({ x: 0, y: 0, w: 640, h: 128 })];
    invalidateGeometry();
    const before = getOccluders().slice(-4);
    state.maps[0].ang = 90;
    expect(getOccluders().slice(-4)).toEqual(before);
    invalidateGeometry();
    expect(getOccluders().slice(-4)).not.toEqual(before);
  });

  it('lists walls, closed doors, then the world edge grown by 1 px: top, right, bottom, left', () => {
    state.walls = [{ id: 'w1', x1: 0, y1: 0, x2: 64, y2: 0 }];
    state.doors = [
      { id: 'd1', x1: 64, y1: 0, x2: 128, y2: 0, open: false },
      { id: 'd2', x1: 128, y1: 0, x2: 192, y2: 0, open: true },
    ];
    invalidateGeometry();
    expect(getOccluders()).toEqual([
      [0, 0, 64, 0],
      [64, 0, 128, 0],
      [-769, -513, 769, -513],
      [769, -513, 769, 513],
      [769, 513, -769, 513],
      [-769, 513, -769, -513],
    ]);
  });

  it('skips a wall whose coordinates are damaged instead of breaking every ray', () => {
    state.walls = [
      { id: 'w1', x1: NaN, y1: 0, x2: 64, y2: 0 },
      { id: 'w2', x1: 0, y1: 0, x2: Infinity, y2: 0 },
    ];
    invalidateGeometry();
    expect(getOccluders()).toHaveLength(4);
    expect(visibilityPolygon(0, 0).length).toBeGreaterThan(0);
  });
});

describe('visibilityPolygon', () => {
  it('without walls is the grown world rectangle, its corners among the points', () => {
    const poly = visibilityPolygon(10, 20);
    for (const [cx, cy] of [
      [-769, -513],
      [769, -513],
      [769, 513],
      [-769, 513],
    ]) {
      expect(poly.some(([, x, y]) => Math.abs(x - cx) < 1e-6 && Math.abs(y - cy) < 1e-6)).toBe(true);
    }
    expect(poly.every(([a], i) => i === 0 || poly[i - 1][0] <= a)).toBe(true);
  });

  it('keeps only the points where the outline turns; from outside, rays that miss add no point', () => {
    const corners = (poly: readonly number[][]) => poly.map(([, x, y]) => [Math.round(x), Math.round(y)]);
    expect(corners(visibilityPolygon(0, 0))).toEqual([
      [-769, -513],
      [769, -513],
      [769, 513],
      [-769, 513],
    ]);
    // Only the near edge faces a point far to the right.
    expect(corners(visibilityPolygon(5000, 0))).toEqual([
      [769, -513],
      [769, 513],
    ]);
  });

  it('shares one cached polygon between points rounding to the same pixel, keyed by version', () => {
    const a = visibilityPolygon(10.2, 20.4);
    expect(visibilityPolygon(9.6, 19.5)).toBe(a);
    invalidateGeometry();
    expect(visibilityPolygon(10.2, 20.4)).not.toBe(a);
  });

  it('sees through a doorway once the door opens and the geometry is invalidated', () => {
    // A wall across the world at x = 0 with a door in its middle.
    state.walls = [
      { id: 'w1', x1: 0, y1: -600, x2: 0, y2: -32 },
      { id: 'w2', x1: 0, y1: 32, x2: 0, y2: 600 },
    ];
    state.doors = [{ id: 'd', x1: 0, y1: -32, x2: 0, y2: 32, open: false }];
    invalidateGeometry();
    const farthest = () => Math.max(...visibilityPolygon(-200, 0).map(([, x]) => x));
    expect(farthest()).toBeLessThanOrEqual(1e-9);
    state.doors[0].open = true;
    expect(farthest()).toBeLessThanOrEqual(1e-9); // cached until invalidated
    invalidateGeometry();
    expect(farthest()).toBeGreaterThan(700);
  });

  it('a wall of zero length never blocks', () => {
    state.walls = [{ id: 'w', x1: 100, y1: 0, x2: 100, y2: 0 }];
    invalidateGeometry();
    const poly = visibilityPolygon(0, 0);
    expect(poly.every(([, x, y]) => Math.abs(x) >= 768 || Math.abs(y) >= 512)).toBe(true);
  });

  describe('on the demonstration crypt', () => {
    beforeEach(() => {
      state.maps = [buildDemoMap()];
      state.walls = makeDemoWalls();
      state.doors = makeDemoDoors();
      invalidateGeometry();
    });

    /** On the floor or its walls: some floor cell touches the point. */
    const onFloor = (x: number, y: number) =>
      [-1e-6, 1e-6].some((ex) => [-1e-6, 1e-6].some((ey) => isDemoFloor(Math.floor((x + ex) / 64), Math.floor((y + ey) / 64))));

    it.each([
      ['first room, near its north-west corner', 160, 288],
      ['first room, near its west wall', 160, 480],
      ['second room, its south-west cell', 672, 416],
      ['second room, near its north-west corner', 736, 224],
    ])('%s (%i, %i): no ray leaves the crypt', (_, x, y) => {
      const polygon = visibilityPolygon(x, y);
      expect(polygon.length).toBeGreaterThan(3);
      expect(polygon.filter(([, px, py]) => !onFloor(px, py))).toEqual([]);
    });

    it('its door, shut then open: the room beyond is hidden then seen, the plain cast’s polygon every time', () => {
      const corridor: [number, number] = [8.5 * 64, 11.5 * 64];
      const viewers: [number, number][] = [corridor, [160, 288], [672, 416], [14 * 64, 10 * 64]];
      // The door stands at x = 576: shut, nothing east of it is seen from the corridor.
      const seesBeyond = () => Math.max(...visibilityPolygon(...corridor).map(([, x]) => x)) > 700;
      for (const open of [false, true]) {
        state.doors![0].open = open;
        invalidateGeometry();
        for (const [x, y] of viewers) expect(visibilityPolygon(x, y), `from (${x}, ${y})`).toEqual(plainCastPolygon(getOccluders(), x, y));
        expect(seesBeyond()).toBe(open);
      }
    });

    it('a viewer on the west wall of the first room sees nothing, neither room nor rock', () => {
      expect(visibilityPolygon(128, 224)).toEqual([]);
      expect(visibilityPolygon(128 + 1e-3, 224).every(([, px, py]) => onFloor(px, py))).toBe(true);
    });
  });

  it('answers an empty polygon for a point that is not a number', () => {
    expect(visibilityPolygon(NaN, 0)).toEqual([]);
  });
});
