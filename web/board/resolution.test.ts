import { describe, expect, it } from 'vitest';
import { countFrame, newFrameTiming } from './resolution';

describe('adaptive resolution', () => {
  function run(dpr: number, windows: number[]): number | null {
    const timing = newFrameTiming();
    let time = 1000;
    let result: number | null = null;
    countFrame(timing, time, false, dpr, 1);
    for (const ms of windows) {
      for (let i = 0; i < 90; i++) {
        time += ms;
        result = countFrame(timing, time, false, dpr, 1) ?? result;
      }
    }
    return result;
  }
  it.each([
    ['dpr 1 never lowers', 1, [40, 40, 40], null],
    ['dpr 2 after two slow windows', 2, [30, 30], 0.67],
    ['dpr 1.25 after two slow windows', 1.25, [30, 30], 0.8],
    ['a fast window in between resets', 2, [30, 10, 30], null],
    ['one slow window is not enough', 2, [30], null],
    ['long pauses are not counted', 2, [300, 300], null],
  ])('%s', (_l, dpr, windows, scale) => {
    const result = run(dpr, windows);
    if (scale === null) expect(result).toBeNull();
    else expect(result).toBeCloseTo(scale, 2);
  });
});
