import { describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import {
  drawOpacity,
  dragCell,
  fitViewTransform,
  formatTokenSize,
  handleAt,
  nextCopyName,
  rotationFromPointer,
  sizeFromPointer,
  tokenAt,
  tokenGeometry,
  tokensInBox,
  zoomedView,
  DEFAULT_FRAME,
  doorAt,
  lightAt,
  wallAt,
  pointSegmentDistance,
} from './boardGeometry';

function tok(id: number, x: number, y: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x, y, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

const GM = { playerView: false, workingLayer: 'tok' as const };

describe('token geometry and opacity', () => {
  it.each([
    [1, 25],
    [2, 57],
    [0.5, 12.48],
  ])('size %d has radius %d', (size, r) => expect(tokenGeometry(tok(1, 0, 0, { size })).r).toBeCloseTo(r, 5));

  it.each([
    ['plain', {}, 'tok', 1],
    ['alpha below the floor', { alpha: 0.01 }, 'tok', 0.15],
    ['hidden', { hidden: true }, 'tok', 0.5],
    ['gm layer while working on it', { layer: 'gm' }, 'gm', 0.85],
    ['invisible dead faded gm token', { alpha: 0.45, layer: 'gm', conds: ['invisible'], dead: true }, 'tok', 0.45 * 0.45 * 0.42 * 0.8],
    ['decor has no factor', { layer: 'decor' }, 'tok', 1],
  ] as const)('%s', (_l, extra, layer, k) => expect(drawOpacity(tok(1, 0, 0, extra as Partial<Token>), layer)).toBeCloseTo(k, 10));
});

describe('tokenAt', () => {
  const tokens = [tok(1, 0, 0), tok(2, 0, 0), tok(3, 2, 0, { hidden: true }), tok(4, 4, 0, { layer: 'gm' })];
  it.each([
    ['topmost of two overlapping', { x: 10, y: 10 }, GM, 2],
    ['left/top edge included', { x: 0, y: 0 }, GM, 2],
    ['right edge excluded', { x: 64, y: 10 }, GM, undefined],
    ['hidden token for the game master', { x: 130, y: 10 }, GM, 3],
    ['hidden token in player view', { x: 130, y: 10 }, { ...GM, playerView: true }, undefined],
    ['gm-layer token off the working layer', { x: 260, y: 10 }, GM, undefined],
    ['gm-layer token on its layer', { x: 260, y: 10 }, { ...GM, workingLayer: 'gm' as const }, 4],
  ])('%s', (_l, p, filter, id) => expect(tokenAt(tokens, p, filter)?.id).toBe(id));

  it('box selection takes centres inside the box, edges included, in either corner order', () => {
    const ids = tokensInBox([tok(1, 0, 0), tok(2, 1, 0), tok(3, 5, 5)], { x: 96, y: 64 }, { x: 32, y: 0 }, () => true).map((t) => t.id);
    expect(ids).toEqual([1, 2]);
  });
});

describe('doors, walls and lights under the pointer', () => {
  const seg = (id: string, x1: number, y1: number, x2: number, y2: number) => ({ id, x1, y1, x2, y2, open: false });
  const segments = [seg('a', 0, 0, 100, 0), seg('b', 0, 5, 100, 5)];
  it.each([
    ['the first in list order wins', { x: 50, y: 4 }, 1, 'a'],
    ['at zoom 1 the reach is 12 px', { x: 50, y: 16 }, 1, 'b'],
    ['never under 10 px when zoomed in', { x: 50, y: 14.9 }, 4, 'b'],
    ['out of reach', { x: 50, y: 30 }, 1, undefined],
    ['zoomed out the reach grows to 12 ÷ zoom', { x: 50, y: 59 }, 0.2, 'a'],
  ])('%s', (_l, p, zoom, id) => {
    expect(doorAt(segments, p, zoom)?.id).toBe(id);
    expect(wallAt(segments, p, zoom)?.id).toBe(id);
  });

  it('finds the last light within 22 px', () => {
    const light = (id: string, x: number) => ({ id, type: 'torch', x, y: 0, r: 4 });
    const lights = [light('a', 0), light('b', 10)];
    expect(lightAt(lights, { x: 5, y: 0 })?.id).toBe('b');
    expect(lightAt(lights, { x: -15, y: 0 })?.id).toBe('a');
    expect(lightAt(lights, { x: 40, y: 0 })).toBeUndefined();
    expect(lightAt(null, { x: 0, y: 0 })).toBeUndefined();
  });
});

describe('dragging and snapping', () => {
  it.each([
    ['snapped to whole cells', { x: 100, y: 150 }, { x: 10, y: 10 }, true, { x: 1, y: 2 }],
    ['free at hundredths', { x: 100, y: 150 }, { x: 10, y: 10 }, false, { x: 1.41, y: 2.19 }],
    ['negative cells', { x: -100, y: -5 }, { x: 0, y: 0 }, true, { x: -2, y: -0 }],
  ])('%s', (_l, p, off, snap, cell) => expect(dragCell(p, off, snap)).toEqual(cell));
});

describe('handles', () => {
  const t = tok(1, 1, 1);
  it.each([
    ['resize corner', { x: 128, y: 128 }, 1, 'hsize'],
    ['near the corner, within 13 px', { x: 138, y: 136 }, 1, 'hsize'],
    ['knob 26 px above the top middle', { x: 96, y: 38 }, 1, 'hrot'],
    ['knob at zoom 2 stands 13 px above', { x: 96, y: 51 }, 2, 'hrot'],
    ['elsewhere', { x: 96, y: 96 }, 1, null],
  ])('%s', (_l, p, zoom, which) => expect(handleAt(t, p, zoom)).toBe(which));

  it.each([
    ['steps of 0.05', { x: 64 + 64 * 1.52, y: 64 }, false, 1.5],
    ['at least 0.2', { x: 65, y: 65 }, false, 0.2],
    ['at most 15', { x: 64 * 40, y: 64 }, false, 15],
    ['Ctrl: whole cells past 15', { x: 64 * 40, y: 64 }, true, 39],
    ['Ctrl: half a cell when small', { x: 64 + 40, y: 64 }, true, 0.5],
    ['Ctrl: at least 1 from 0.75', { x: 64 + 50, y: 64 }, true, 1],
  ])('resize: %s', (_l, p, ctrl, size) => expect(sizeFromPointer(t, p, ctrl)).toBe(size));

  it.each([
    ['straight up', { x: 96, y: 0 }, false, 0],
    ['right', { x: 200, y: 96 }, false, 90],
    ['left', { x: 0, y: 96 }, false, 270],
    ['snapped to 15°', { x: 96 + 30, y: 0 }, false, 15],
    ['free with Shift', { x: 96 + 30, y: 0 }, true, 17],
  ])('rotate: %s', (_l, p, free, rot) => expect(rotationFromPointer(t, p, free)).toBe(rot));

  it.each([
    [2, '2 × 2 cases · 3 m'],
    [1, '1 × 1 case · 1,5 m'],
    [0.5, '0,75 m · 0,5 case'],
    [2.5, '3,75 m · 2,5 cases'],
  ])('size %d reads %s', (n, text) => expect(formatTokenSize(n)).toBe(text));
});

describe('nextCopyName', () => {
  it.each([
    ['Gobelin', ['Gobelin'], 'Gobelin 2'],
    ['Gobelin', ['Gobelin', 'Gobelin 2'], 'Gobelin 3'],
    ['Gobelin 3', ['Gobelin 3', 'Gobelin 7'], 'Gobelin 8'],
    ['Ogre', ['Ogre', 'Ogre 2'], 'Ogre 3'],
    ['Gobelin', ['Gobelin', 'Gobelins 9', 'Gob 4'], 'Gobelin 2'],
    ['Orc 2 3', ['Orc 2 3'], 'Orc 2 4'],
  ])('%s among %j gives %s', (name, names, copy) => expect(nextCopyName(name, names)).toBe(copy));
});

describe('view maths', () => {
  it('frames 16 × 10 cells around the origin without maps', () => {
    const v = fitViewTransform({ width: 1024, height: 640 }, DEFAULT_FRAME, { l: 0, r: 0 })!;
    expect(v.s).toBeCloseTo(0.92);
    expect(v.x).toBeCloseTo(512);
    expect(v.y).toBeCloseTo(320);
  });

  it('keeps a free width of at least 200 px, starting at the left inset', () => {
    const v = fitViewTransform({ width: 900, height: 900 }, { x: 0, y: 0, w: 400, h: 400 }, { l: 360, r: 360 })!;
    expect(v.s).toBeCloseTo(0.5 * 0.92);
    expect(v.x).toBeCloseTo(360 + (200 - 400 * v.s) / 2);
  });

  it.each([
    ['zero-size canvas', { width: 0, height: 600 }, DEFAULT_FRAME],
    ['zero-size map', { width: 800, height: 600 }, { x: 0, y: 0, w: 0, h: 100 }],
    ['NaN map', { width: 800, height: 600 }, { x: 0, y: 0, w: NaN, h: 100 }],
  ])('%s keeps the current view', (_l, c, m) => expect(fitViewTransform(c, m, { l: 0, r: 0 })).toBeNull());

  it('zooms about the pointer, one step per event whatever the delta', () => {
    const v = zoomedView({ x: 100, y: 50, s: 1 }, 300, 200, -500)!;
    expect(v.s).toBeCloseTo(1.1);
    // The world point under the pointer stays put.
    expect((300 - v.x) / v.s).toBeCloseTo(200);
    expect((200 - v.y) / v.s).toBeCloseTo(150);
    expect(zoomedView({ x: 0, y: 0, s: 1 }, 0, 0, 3)!.s).toBeCloseTo(1 / 1.1);
  });

  it.each([
    ['a zoom under the floor goes to 0.15 when zooming in', 0.05, -1, 0.15],
    ['a zoom under the floor goes to 0.15 when zooming out', 0.05, 1, 0.15],
    ['capped at 4', 3.9, -1, 4],
  ])('%s', (_l, s, dy, expected) => expect(zoomedView({ x: 0, y: 0, s }, 0, 0, dy)!.s).toBeCloseTo(expected));

  it('does not zoom on a sideways wheel', () => expect(zoomedView({ x: 0, y: 0, s: 1 }, 0, 0, 0)).toBeNull());
});

describe('pointSegmentDistance', () => {
  it.each([
    [[0, 5, -10, 0, 10, 0], 5],
    [[20, 0, -10, 0, 10, 0], 10],
    [[3, 4, 0, 0, 0, 0], 5],
  ])('%j → %d', (args, d) => expect(pointSegmentDistance(...(args as [number, number, number, number, number, number]))).toBeCloseTo(d));
});
