// The ground: the board's layers under everything that moves (backdrop, maps, grid, doors, the
// darkness and the lights), drawn into a bitmap of the board's size and copied while it holds.
// Blending the lights over the whole board cost a software-drawn frame several milliseconds, at
// every frame that a token's effect or a throw draws; a copy costs one blit. The ground is drawn
// again when something on the board may have changed and when the view moves; its flickering
// layers are drawn again over a kept copy of the rest at each ambient step, so that the flames
// flicker at the rate they have on a board at rest and a change nobody announced still shows.
import { AMBIENT_FRAME_MS, ambientRequestCount, groundChangeCount, requestAmbientFrame, takeAmbientRepaint } from '../core/board-frames';
import { isFlickeringLayer, type RegisteredLayer } from '../core/board-layers';
import { ui } from '../core/state';
import { copyOnDevicePixels } from './layerCache';

type DrawLayers = (ctx: CanvasRenderingContext2D, layers: readonly RegisteredLayer[], time: number) => void;

interface Kept {
  canvas: HTMLCanvasElement;
  /** What the bitmap was drawn for: the board's changes, size, transform and view, and the mode. */
  key: string;
}

/** The ground's layers that hold still, and the whole ground at its ambient step. */
let still: Kept | null = null;
let ground: (Kept & { step: number; animated: boolean }) | null = null;
const canvases: { still: HTMLCanvasElement | null; ground: HTMLCanvasElement | null } = { still: null, ground: null };

/** A 2D context on a kept canvas of the board's size, cleared, under the board's base transform. */
function cleared(name: keyof typeof canvases, board: CanvasRenderingContext2D, base: DOMMatrix): CanvasRenderingContext2D | null {
  const canvas = (canvases[name] ??= document.createElement('canvas'));
  const own = canvas.getContext('2d');
  if (!own) return null;
  const { width, height } = board.canvas;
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
  return own;
}

/** Draws the ground layers onto `ctx`, through the kept bitmaps where it can. */
export function drawGround(ctx: CanvasRenderingContext2D, layers: readonly RegisteredLayer[], time: number, drawLayers: DrawLayers): void {
  if (!layers.length) return;
  const base = ctx.getTransform();
  const { x, y, s } = ui.view;
  // The editor outlines the doors.
  const key = [groundChangeCount(), ui.editMode, ctx.canvas.width, ctx.canvas.height, base.a, base.b, base.c, base.d, base.e, base.f, x, y, s].join(',');
  const step = Math.floor(time / AMBIENT_FRAME_MS);
  const stepTime = step * AMBIENT_FRAME_MS;
  if (still?.key !== key) {
    still = ground = null;
    const own = cleared('still', ctx, base);
    if (!own) return drawLayers(ctx, layers, time);
    drawLayers(own, layers.filter((layer) => !isFlickeringLayer(layer.order)), stepTime);
    still = { canvas: own.canvas, key };
  }
  // A ground drawn again for its step takes the frame's ambient turn: the clouds drift on the next.
  if (ground?.key !== key || (ground.step !== step && takeAmbientRepaint(time))) {
    ground = null;
    const own = cleared('ground', ctx, base);
    if (!own) return drawLayers(ctx, layers, time);
    copyOnDevicePixels(own, still.canvas);
    const asked = ambientRequestCount();
    // Every layer sees the step's time, so that a ground kept over the step shows that time.
    drawLayers(own, layers.filter((layer) => isFlickeringLayer(layer.order)), stepTime);
    ground = { canvas: own.canvas, key, step, animated: ambientRequestCount() !== asked };
  } else if (ground.animated) {
    requestAmbientFrame();
  }
  copyOnDevicePixels(ctx, ground.canvas);
}
