import { describe, expect, it } from 'vitest';
import { cameraEase, readCameraView, tweenView, viewCentredOn } from './cameraMath';

describe('camera ease', () => {
  it.each([
    [0, 0],
    [0.25, 0.0625],
    [0.5, 0.5],
    [0.75, 0.9375],
    [1, 1],
  ])('at %d is %d', (p, e) => {
    expect(cameraEase(p)).toBeCloseTo(e, 10);
  });
});

describe('flight target', () => {
  it.each([
    [8, 4],
    [0.01, 0.15],
    [1.5, 1.5],
  ])('a zoom of %d stops at %d', (zoom, s) => {
    expect(viewCentredOn(100, 50, zoom, 600, 400)).toEqual({ x: 600 - 100 * s, y: 400 - 50 * s, s });
  });
});

describe('tweenView', () => {
  const from = { x: 0, y: 0, s: 1 };
  const to = viewCentredOn(1000, 500, 4, 700, 450);
  const tween = { from, to, t0: 1000, dur: 1300 };

  it('starts at the start, ends at the target and says so', () => {
    expect(tweenView(tween, 1000, 700, 450)).toEqual({ view: from, done: false });
    const end = tweenView(tween, 2300, 700, 450);
    expect(end.done).toBe(true);
    expect(end.view.s).toBeCloseTo(4);
    expect(end.view.x).toBeCloseTo(to.x);
    expect(end.view.y).toBeCloseTo(to.y);
  });

  it('halfway the zoom is the geometric mean and the centre point halfway along', () => {
    const { view } = tweenView(tween, 1650, 700, 450);
    expect(view.s).toBeCloseTo(2);
    // World point at the centre: from (700, 450) to (1000, 500).
    expect((700 - view.x) / view.s).toBeCloseTo(850);
    expect((450 - view.y) / view.s).toBeCloseTo(475);
  });

  it('a frame stamped before the start holds the start', () => {
    expect(tweenView(tween, 900, 700, 450).view).toEqual(from);
  });
});

describe('readCameraView', () => {
  it.each([
    [{ x: 1, y: 2, s: 0.5 }, { x: 1, y: 2, s: 0.5 }],
    [{ x: 1, y: 2, s: 0.5, show: true }, { x: 1, y: 2, s: 0.5 }],
    [{ x: NaN, y: 2, s: 1 }, null],
    [{ x: 1, y: Infinity, s: 1 }, null],
    [{ x: 1, y: 2, s: 0 }, null],
    [{ x: 1, y: 2, s: -1 }, null],
    [{ x: '1', y: 2, s: 1 }, null],
    [null, null],
    ['cam', null],
  ])('%o → %o', (value, view) => {
    expect(readCameraView(value)).toEqual(view);
  });
});
