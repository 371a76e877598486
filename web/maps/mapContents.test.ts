import { beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state } from '../core/state';
import type { Token } from '../model/token';
import { itemsInRect, itemsOnMap, markAnchor, transformItems } from './mapContents';
import type { MapTile } from './types';

const token = (id: number, x: number, y: number, size = 1): Token => ({ id, name: `T${id}`, color: '#2f5aa8', x, y, size, hp: 5, max: 5, init: 0, vision: 0, hidden: false, pj: false }) as Token;

beforeEach(() => {
  state.walls = [];
  state.doors = [];
  state.sources = [];
  state.marks = [];
  state.tokens = [];
});

describe('markAnchor', () => {
  it.each([
    [{ id: 'a', kind: 'draw', pts: [5, 6, 7, 8], x: 1, y: 2 }, { x: 5, y: 6 }],
    [{ id: 'b', kind: 'cone', x: 1, y: 2 }, { x: 1, y: 2 }],
    [{ id: 'c', kind: 'draw', pts: [] }, null],
  ])('%o', (mark, want) => expect(markAnchor(mark)).toEqual(want));
});

describe('itemsOnMap', () => {
  it('keeps what the rotated rectangle holds, not what only its bounds hold', () => {
    // A 4 × 1 cell strip turned by 45°: its bounding box's corners lie outside it.
    const map: MapTile = { id: 't', kind: 'img', name: 'x', x: 0, y: 0, w: 256, h: 64, scale: 1, ang: 45 };
    state.maps = [map];
    const side = (256 + 64) * Math.SQRT1_2;
    const b = { x: 0, y: 0, w: side, h: side };
    state.sources = [
      { id: 'centre', type: 'torch', x: b.w / 2, y: b.h / 2, r: 1 },
      { id: 'corner', type: 'torch', x: 2, y: 2, r: 1 },
    ];
    state.tokens = [token(1, 1, 1), token(2, 3, 0)];
    expect(itemsInRect(b).sources.map((l) => l.id)).toEqual(['centre', 'corner']);
    const on = itemsOnMap(map);
    expect(on.sources.map((l) => l.id)).toEqual(['centre']);
    expect(on.tokens.map((t) => t.id)).toEqual([1]);
  });

  it('takes a wall only when both ends lie on the map, with 1 px of slack', () => {
    const map: MapTile = { id: 't', kind: 'img', name: 'x', x: 0, y: 0, w: 128, h: 128, scale: 1 };
    state.walls = [
      { id: 'edge', x1: -1, y1: 0, x2: 129, y2: 0 },
      { id: 'out', x1: 64, y1: 64, x2: 200, y2: 64 },
    ];
    expect(itemsOnMap(map).walls.map((w) => w.id)).toEqual(['edge']);
  });
});

describe('transformItems', () => {
  it('rounds stroke points to whole pixels and moves template ends', () => {
    const items = {
      walls: [],
      doors: [{ id: 'd', x1: 0, y1: 0, x2: 10, y2: 0, open: false }],
      sources: [],
      marks: [
        { id: 's', kind: 'draw', pts: [1, 2, 3, 4] },
        { id: 'c', kind: 'cone', x: 1, y: 1, ex: 2, ey: 2 },
        { id: 'n', kind: 'note', x: 1, y: 1, text: 'x' },
      ],
    };
    transformItems(items, (p) => ({ x: p.x * 1.5, y: p.y + 0.4 }));
    expect(items.doors[0]).toMatchObject({ x1: 0, y1: 0.4, x2: 15 });
    expect(items.marks[0].pts).toEqual([2, 2, 5, 4]);
    expect(items.marks[1]).toMatchObject({ x: 1.5, ex: 3, ey: 2.4 });
    expect(items.marks[2]).not.toHaveProperty('ex');
  });
});
