import { beforeEach, describe, expect, it, vi } from 'vitest';

type Frames = typeof import('./board-frames');
let frames: Frames;

beforeEach(async () => {
  vi.resetModules();
  frames = await import('./board-frames');
});

/** A request, or an animation frame's time and whether it draws. */
type Step = 'board' | 'ambient' | [number, boolean];

describe('takeBoardFrame', () => {
  it.each<[string, Step[]]>([
    ['the first frame draws, then nothing until asked', [[0, true], [16, false], [1000, false]]],
    ['a change draws the very next frame, once', [[0, true], 'board', [16, true], [33, false]]],
    [
      'ambient motion waits its interval since the last drawn frame',
      [[0, true], 'ambient', [16, false], [50, false], [66, true], [83, false]],
    ],
    ['a change drawn meanwhile also answers the ambient request', [[0, true], 'ambient', 'board', [16, true], [100, false]]],
    ['an ambient request made long after the last frame draws at once', [[0, true], [500, false], 'ambient', [516, true]]],
  ])('%s', (_name, steps) => {
    for (const step of steps) {
      if (step === 'board') frames.requestBoardFrame();
      else if (step === 'ambient') frames.requestAmbientFrame();
      else expect(frames.takeBoardFrame(step[0]), `frame at ${step[0]}`).toBe(step[1]);
    }
  });
});
