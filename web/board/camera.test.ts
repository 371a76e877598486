import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { bindCanvas } from './canvas';
import { applyCameraLock, cancelCameraMove, currentCameraView, followGmCamera, isCameraLocked, stepCamera } from './camera';

// A board of 1200 × 800 with no side columns: the free area's centre is (600, 400).
beforeAll(() => {
  const canvas = document.createElement('canvas');
  canvas.getContext = (() => ({})) as unknown as HTMLCanvasElement['getContext'];
  canvas.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1200, height: 800, right: 1200, bottom: 800, x: 0, y: 0, toJSON: () => ({}) });
  bindCanvas(canvas);
});

beforeEach(() => {
  cancelCameraMove();
  Object.assign(ui.view, { x: 0, y: 0, s: 1 });
  session.role = 'player';
  session.spectator = false;
  state.camLock = null;
  document.body.className = '';
});

/** Runs the flight in progress to its end. */
function land(): void {
  stepCamera(performance.now() + 5000);
}

describe('camera lock and following', () => {
  it.each([
    ['player', { x: 300, y: 200, s: 2 }, true],
    ['player', { x: 300, y: NaN, s: 2 }, false],
    ['player', { x: 300, y: 200, s: 0 }, false],
    ['player', { x: '300', y: 200, s: 2 }, false],
    ['player', null, false],
    ['gm', { x: 300, y: 200, s: 2 }, false],
    ['local', { x: 300, y: 200, s: 2 }, false],
  ] as const)('%s with camLock %o: locked %s, bars and view follow', (role, lock, locked) => {
    session.role = role;
    (state as { camLock: unknown }).camLock = lock;
    applyCameraLock();
    expect(isCameraLocked()).toBe(locked);
    expect(document.body.classList.contains('cine')).toBe(locked);
    land();
    expect(currentCameraView()).toEqual(locked ? { x: 300, y: 200, s: 2 } : { x: 600, y: 400, s: 1 });
  });

  it('unlocking takes the bars away', () => {
    state.camLock = { x: 1, y: 2, s: 1 };
    applyCameraLock();
    state.camLock = null;
    applyCameraLock();
    expect(document.body.classList.contains('cine')).toBe(false);
  });

  it.each([
    ['player', { x: 100, y: 50, s: 8, show: true }, { x: 100, y: 50, s: 4 }],
    ['player', { x: 100, y: 50, s: 0.01 }, { x: 100, y: 50, s: 0.15 }],
    ['player', { x: Infinity, y: 50, s: 1 }, { x: 600, y: 400, s: 1 }],
    ['gm', { x: 100, y: 50, s: 2 }, { x: 600, y: 400, s: 1 }],
  ] as const)('%s receiving "cam" %o lands on %o', (role, payload, view) => {
    session.role = role;
    followGmCamera(payload);
    land();
    const got = currentCameraView();
    expect(got.x).toBeCloseTo(view.x);
    expect(got.y).toBeCloseTo(view.y);
    expect(got.s).toBeCloseTo(view.s);
  });

  it('a wheel step takes the view back from a flight', () => {
    followGmCamera({ x: 100, y: 50, s: 2 });
    cancelCameraMove();
    land();
    expect(ui.view).toEqual({ x: 0, y: 0, s: 1 });
  });
});
