// Lowers the canvas's backing store once when frames are slow; pure so the rule is testable.

const WINDOW_FRAMES = 90;
const SLOW_MEAN_MS = 24;
const IGNORED_INTERVAL_MS = 200;
export const MAX_PIXEL_RATIO = 1.5;
const LOWEST_SCALE = 0.67;

export interface FrameTiming {
  t0: number;
  acc: number;
  n: number;
  slow: number;
}

export function newFrameTiming(): FrameTiming {
  return { t0: 0, acc: 0, n: 0, slow: 0 };
}

/**
 * Counts one frame; returns the new resolution scale when two slow windows in a row call for it,
 * else null. The scale only ever decreases.
 */
export function countFrame(timing: FrameTiming, time: number, hidden: boolean, dpr: number, scale: number): number | null {
  if (timing.t0 === 0) {
    timing.t0 = time;
    return null;
  }
  const dt = time - timing.t0;
  timing.t0 = time;
  if (dt > IGNORED_INTERVAL_MS || hidden) return null;
  timing.acc += dt;
  timing.n += 1;
  if (timing.n < WINDOW_FRAMES) return null;
  const mean = timing.acc / timing.n;
  timing.acc = timing.n = 0;
  timing.slow = mean > SLOW_MEAN_MS ? timing.slow + 1 : 0;
  if (timing.slow >= 2 && scale > LOWEST_SCALE && dpr * scale > 1) {
    timing.slow = 0;
    return Math.max(LOWEST_SCALE, 1 / Math.min(dpr, MAX_PIXEL_RATIO));
  }
  return null;
}
