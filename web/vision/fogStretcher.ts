// Stretching the fog's clouds to the board's device pixels is a bilinear scaling over the whole
// board, the costliest copy of a software-drawn frame: about 9 ms at 1920 × 1080. While the clouds
// only drift, a worker stretches them on an offscreen canvas and hands the bitmap back a frame or
// two later, which a slow drift cannot show; the page stretches them itself where the fog must
// match a new view or mask in the same frame, and where no worker can.
import type { StretchPlacement, StretchReply, StretchRequest } from './fogStretchJob';

type Done = (bitmap: ImageBitmap) => void;

let worker: Worker | null = null;
let unavailable = false;
/** The newest stretch asked for: an older one that comes back late is dropped. */
let latest = 0;
let waiting: { id: number; done: Done } | null = null;

function giveUp(): void {
  unavailable = true;
  worker?.terminate();
  worker = null;
  waiting = null;
}

function stretcher(): Worker | null {
  if (worker || unavailable) return worker;
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined' || typeof createImageBitmap === 'undefined') {
    unavailable = true;
    return null;
  }
  try {
    worker = new Worker(new URL('./fogStretchWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    giveUp();
    return null;
  }
  worker.onmessage = ({ data }: MessageEvent<StretchReply>) => {
    if (!data.bitmap) return giveUp();
    if (waiting?.id !== data.id) return data.bitmap.close();
    const { done } = waiting;
    waiting = null;
    done(data.bitmap);
  };
  worker.onerror = giveUp;
  return worker;
}

/**
 * Hands the stretch of `source`'s clouds to the worker, `done` receiving the bitmap; false when
 * there is no worker, and the caller stretches them itself.
 */
export function stretchAway(source: HTMLCanvasElement, placement: StretchPlacement, done: Done): boolean {
  if (!stretcher()) return false;
  const id = ++latest;
  waiting = { id, done };
  const { part } = placement;
  // The screen canvas is copied at once: painting it again meanwhile cannot reach this stretch.
  createImageBitmap(source, part.x, part.y, part.w, part.h).then(
    (bitmap) => {
      if (waiting?.id !== id || !worker) return bitmap.close();
      const request: StretchRequest = { ...placement, id, bitmap };
      worker.postMessage(request, [bitmap]);
    },
    () => {
      if (waiting?.id === id) waiting = null;
    },
  );
  return true;
}

/** A stretch made on the page outdates the one on its way. */
export function forgetStretch(): void {
  latest += 1;
  waiting = null;
}
