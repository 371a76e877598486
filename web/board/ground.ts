// The ground: the board's layers under everything that moves (backdrop, maps, grid, doors, lights),
// drawn into a bitmap of the board's size and copied while it holds. Blending the lights over the
// whole board cost a software-drawn frame several milliseconds, at every frame that a token's
// effect or a throw draws; a copy costs one blit. The ground is drawn again when something on the
// board may have changed, when the view moves, and at each ambient step, so that the flames
// flicker at the rate they have on a board at rest and a change nobody announced still shows.
import { AMBIENT_FRAME_MS, ambientRequestCount, groundChangeCount, requestAmbientFrame, takeAmbientRepaint } from '../core/board-frames';
import type { RegisteredLayer } from '../core/board-layers';
import { ui } from '../core/state';

type DrawLayers = (ctx: CanvasRenderingContext2D, layers: readonly RegisteredLayer[], time: number) => void;

interface Ground {
  canvas: HTMLCanvasElement;
  /** What the bitmap was drawn for: the board's changes, size, transform and view. */
  key: string;
  step: number;
  /** Whether its layers asked for ambient frames, asked again for them while it is copied. */
  animated: boolean;
}

let ground: Ground | null = null;
let spare: HTMLCanvasElement | null = null;

/** Draws the ground layers onto `ctx`, through the kept bitmap where it can. */
export function drawGround(ctx: CanvasRenderingContext2D, layers: readonly RegisteredLayer[], time: number, drawLayers: DrawLayers): void {
  if (!layers.length) return;
  const base = ctx.getTransform();
  const { width, height } = ctx.canvas;
  const { x, y, s } = ui.view;
  const key = [groundChangeCount(), width, height, base.a, base.b, base.c, base.d, base.e, base.f, x, y, s].join(',');
  const step = Math.floor(time / AMBIENT_FRAME_MS);
  // A ground drawn again for its step takes the frame's ambient turn: the clouds drift on the next.
  const redraw = ground?.key !== key || (ground.step !== step && takeAmbientRepaint(time));
  if (redraw) {
    const canvas = ground?.canvas ?? spare ?? document.createElement('canvas');
    spare = canvas;
    ground = null;
    const own = canvas.getContext('2d');
    if (!own) return drawLayers(ctx, layers, time);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    } else if (own.reset) {
      own.reset();
    } else {
      own.setTransform(1, 0, 0, 1, 0, 0);
      own.clearRect(0, 0, width, height);
    }
    own.setTransform(base);
    const asked = ambientRequestCount();
    // Every layer sees the step's time, so that a ground kept over the step shows that time.
    drawLayers(own, layers, step * AMBIENT_FRAME_MS);
    ground = { canvas, key, step, animated: ambientRequestCount() !== asked };
  } else if (!ground) {
    return drawLayers(ctx, layers, time);
  } else if (ground.animated) {
    requestAmbientFrame();
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
  ctx.drawImage(ground.canvas, 0, 0);
  ctx.restore();
}
