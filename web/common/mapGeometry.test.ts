import { describe, expect, it } from 'vitest';
import type { MapTile } from '../model/maps';
import { mapContainsPoint, mapCorners, worldBounds } from './mapGeometry';

const tile = (over: Partial<MapTile>): MapTile => ({ id: 't', kind: 'img', name: 'M', x: 0, y: 0, w: 100, h: 100, scale: 1, ...over });

describe('worldBounds', () => {
  it.each<[string, MapTile[], object]>([
    ['no maps', [], { X: -768, Y: -512, W: 1536, H: 1024 }],
    ['one map from (10, 10) to (1290, 970)', [tile({ x: 10, y: 10, w: 1280, h: 960 })], { X: -256, Y: -256, W: 1856, H: 1536 }],
    ['a map turned a quarter, bounds swap', [tile({ x: 0, y: 0, w: 640, h: 128, ang: 90 })], { X: -256, Y: -256, W: 640, H: 1152 }],
  ])('%s', (_, maps, rect) => {
    expect(worldBounds({ maps })).toEqual(rect);
  });
});

describe('map outline', () => {
  it('turns corners about the centre and tests points in the turned frame', () => {
    const map = tile({ x: 0, y: 0, w: 200, h: 100, ang: 90 });
    const corners = mapCorners(map).map(({ x, y }) => [Math.round(x) + 0, Math.round(y) + 0]);
    expect(corners).toEqual([
      [100, 0],
      [100, 200],
      [0, 200],
      [0, 0],
    ]);
    expect(mapContainsPoint(map, 50, 190)).toBe(true);
    expect(mapContainsPoint(map, 150, 50)).toBe(false);
  });
});
