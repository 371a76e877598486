import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import type { RolledDie } from './types';

const motion = vi.hoisted(() => ({ reduced: false }));
vi.mock('../core/state', async (importOriginal) => {
  const real = await importOriginal<typeof import('../core/state')>();
  return {
    ...real,
    get reducedMotion() {
      return motion.reduced;
    },
  };
});

interface DrawnDie {
  faces: number;
  s: number;
  text: string;
  highlight: string | null;
  alpha: number;
  at: [number, number];
}
const drawn: DrawnDie[] = [];
let lastTranslate: [number, number] = [0, 0];
vi.mock('./dieShapes', () => ({
  drawDie: (ctx: CanvasRenderingContext2D, faces: number, s: number, text: string, highlight: string | null) =>
    void drawn.push({ faces, s, text, highlight, alpha: ctx.globalAlpha, at: lastTranslate }),
}));

const { animateDiceRoll, diceThrow, drawDiceRoll } = await import('./diceThrow');

const WIDTH = 1000;
const HEIGHT = 700;
const START = 1000;

/** A board context that keeps what it is set to and where it was moved. */
function boardContext(): CanvasRenderingContext2D {
  const target: Record<string, unknown> = {
    globalAlpha: 1,
    canvas: { width: WIDTH, height: HEIGHT, getBoundingClientRect: () => ({ width: WIDTH, height: HEIGHT }) },
  };
  return new Proxy(target, {
    get(_t, key) {
      if (key in target) return target[key as string];
      if (key === 'translate') return (x: number, y: number) => void (lastTranslate = [x, y]);
      return () => undefined;
    },
    set(_t, key, value) {
      target[key as string] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

const die = (f: number, v: number, kept = true): RolledDie => ({ f, v, kept });
const sound = vi.fn();

beforeEach(() => {
  motion.reduced = false;
  drawn.length = 0;
  diceThrow.length = 0;
  document.body.innerHTML = '<canvas id="cv"></canvas>';
  document.querySelector('#cv')!.getBoundingClientRect = () => ({ width: WIDTH, height: HEIGHT }) as DOMRect;
  vi.spyOn(performance, 'now').mockReturnValue(START);
  vi.spyOn(Math, 'random').mockReturnValue(0.25);
  vi.useFakeTimers({ toFake: ['setTimeout'] });
  provideRoutine('playDiceSound', sound);
  sound.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('animateDiceRoll', () => {
  it('throws the first eight dice from below the board into a centred row and posts 900 ms later', () => {
    const done = vi.fn();
    animateDiceRoll(Array.from({ length: 12 }, (_, i) => die(6, (i % 6) + 1)), done);
    expect(sound).toHaveBeenCalledWith(12);
    // Radius 25 on a 1000 px board: spacing 62.5, landing row 168 px above the bottom.
    expect(diceThrow.map((d) => [d.tx, d.delay])).toEqual([0, 1, 2, 3, 4, 5, 6, 7].map((i) => [500 + (i - 3.5) * 62.5, 55 * i]));
    expect(diceThrow[0]).toMatchObject({ sx: 460, sy: HEIGHT + 50, ty: HEIGHT - 168, spin: -6, t0: START });
    vi.advanceTimersByTime(899);
    expect(done).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(done).toHaveBeenCalledOnce();
  });

  it.each([
    ['no dice', [] as RolledDie[], 0],
    ['reduced motion', [die(20, 7)], 1],
  ])('posts at once with %s, the dice sound still playing for each die', (_case, dice, sounds) => {
    motion.reduced = true;
    const done = vi.fn();
    animateDiceRoll(dice, done);
    expect(done).toHaveBeenCalledOnce();
    expect(diceThrow).toHaveLength(0);
    expect(sound).toHaveBeenCalledTimes(sounds);
  });

  it('replaces a flying throw, and the first card still comes on time', () => {
    const first = vi.fn();
    const second = vi.fn();
    animateDiceRoll([die(6, 1), die(6, 2)], first);
    vi.advanceTimersByTime(400);
    animateDiceRoll([die(8, 3)], second);
    expect(diceThrow.map((d) => d.f)).toEqual([8]);
    vi.advanceTimersByTime(500);
    expect(first).toHaveBeenCalledOnce();
    expect(second).not.toHaveBeenCalled();
  });
});

describe('drawDiceRoll', () => {
  it('lands each die on its value: a kept 20 gold, a kept 1 red, a dropped die faded and plain', () => {
    animateDiceRoll([die(20, 20), die(20, 20, false), die(20, 1), die(6, 6)], () => undefined);
    drawDiceRoll(boardContext(), START + 55 * 3 + 760);
    expect(drawn.map((d) => [d.text, d.highlight, d.alpha])).toEqual([
      ['20', '#ffd36b', 1],
      ['20', null, 0.35],
      ['1', '#ff4a3a', 1],
      ['6', null, 1],
    ]);
    expect(drawn.map((d) => d.at)).toEqual(diceThrow.map((d) => [d.tx, d.ty]));
  });

  it('tumbles a die in flight with no highlight and a random face', () => {
    animateDiceRoll([die(20, 20)], () => undefined);
    drawDiceRoll(boardContext(), START + 380);
    // Math.random gives 0.25: face 6 of 20 while flying.
    expect(drawn).toEqual([expect.objectContaining({ text: '6', highlight: null, alpha: 1, s: 25 })]);
  });

  it('fades out over the last 450 ms and is gone after its end', () => {
    animateDiceRoll([die(6, 4)], () => undefined);
    const end = START + 2600 + 55;
    drawDiceRoll(boardContext(), end - 225);
    expect(drawn[0].alpha).toBeCloseTo(0.5);
    drawDiceRoll(boardContext(), end + 1);
    expect(drawn).toHaveLength(1);
    expect(diceThrow).toHaveLength(0);
  });
});
