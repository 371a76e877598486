import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BOARD_LAYER_ORDER, type RegisteredLayer } from '../core/board-layers';

type Frames = typeof import('../core/board-frames');
type Ground = typeof import('./ground');
let frames: Frames;
let ground: Ground;
let ui: typeof import('../core/state').ui;

/** A context that only counts its copies; enough for the ground's bookkeeping. */
function countingContext(): CanvasRenderingContext2D & { copies: number } {
  const ctx = {
    copies: 0,
    canvas: { width: 40, height: 30 },
    getTransform: () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }),
    setTransform() {},
    reset() {},
    save() {},
    restore() {},
    drawImage() {
      ctx.copies += 1;
    },
  };
  return ctx as unknown as CanvasRenderingContext2D & { copies: number };
}

beforeEach(async () => {
  vi.resetModules();
  frames = await import('../core/board-frames');
  ground = await import('./ground');
  ui = (await import('../core/state')).ui;
  Object.assign(ui.view, { x: 0, y: 0, s: 1 });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => countingContext() as never);
});

const drawLayers = (ctx: CanvasRenderingContext2D, list: readonly RegisteredLayer[], time: number) => list.forEach((layer) => layer.draw(ctx, time));

/** A frame at a time, or something happening between frames. */
type Step = number | 'change' | 'motion' | 'pan';

describe('drawGround', () => {
  it.each<[string, Step[], number[], number[]]>([
    ['a ground drawn once is copied while nothing changes', [0, 16, 33], [0], [0]],
    ['a change draws it all again at the next frame', [0, 16, 'change', 33], [0, 0], [0, 0]],
    ['a layer moving above it does not', [0, 'motion', 16, 'motion', 33], [0], [0]],
    ['a moved view draws it all again', [0, 'pan', 16], [0, 0], [0, 0]],
    ['each ambient step draws its flickering layers again, at the step time, over the rest kept', [0, 50, 70, 100, 140], [0], [0, 66, 132]],
  ])('%s', (_name, steps, stillAt, flickerAt) => {
    const drawn: Record<'still' | 'flicker', number[]> = { still: [], flicker: [] };
    const layers: RegisteredLayer[] = [
      { order: BOARD_LAYER_ORDER.maps, draw: (_ctx, time) => void drawn.still.push(time) },
      { order: BOARD_LAYER_ORDER.lightGlows, draw: (_ctx, time) => void drawn.flicker.push(time) },
    ];
    const board = countingContext();
    for (const step of steps) {
      if (step === 'change') frames.requestBoardFrame();
      else if (step === 'motion') frames.requestMotionFrame();
      else if (step === 'pan') ui.view.x += 3;
      else ground.drawGround(board, layers, step, drawLayers);
    }
    expect(drawn).toEqual({ still: stillAt, flicker: flickerAt });
    // Every frame shows the ground, drawn or kept.
    expect(board.copies).toBe(steps.filter((step) => typeof step === 'number').length);
  });

  it('a kept ground whose lights flicker keeps asking for ambient frames', () => {
    const board = countingContext();
    const flickering: RegisteredLayer[] = [{ order: BOARD_LAYER_ORDER.lightGlows, draw: () => frames.requestAmbientFrame() }];
    ground.drawGround(board, flickering, 0, drawLayers);
    expect(frames.takeBoardFrame(0)).toBe(true);
    ground.drawGround(board, flickering, 16, drawLayers);
    expect(frames.takeBoardFrame(50)).toBe(false);
    expect(frames.takeBoardFrame(70)).toBe(true);
  });
});
