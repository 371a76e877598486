// Painting the fog's clouds and stretching them to the board's device pixels cost a software-drawn
// frame at 1920 × 1080 some 15 ms, fifteen times a second while they drift. While they only drift,
// a worker paints them on offscreen canvases and hands the bitmap back a frame or two later, which
// a slow drift cannot show; the page paints them itself where the fog must match a new view or
// mask in the same frame, and where no worker can.
import type { CloudJob, CloudReply } from './cloudJob';
import type { Stretch } from './cloudPainting';

type Done = (bitmap: ImageBitmap, stretch: Stretch) => void;

let worker: Worker | null = null;
let unavailable = false;
/** The newest job: the answer to an older one that comes back late is dropped. */
let latest = 0;
let waiting: { id: number; done: Done } | null = null;
/** The build of the mask the worker holds; it is sent again once built anew. */
let sentMask = -1;
/** The jobs go out in order, each after the mask copy it may wait for. */
let queue: Promise<void> = Promise.resolve();

function giveUp(): void {
  unavailable = true;
  worker?.terminate();
  worker = null;
  waiting = null;
}

function cloudWorker(): Worker | null {
  if (worker || unavailable) return worker;
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined' || typeof createImageBitmap === 'undefined') {
    unavailable = true;
    return null;
  }
  try {
    worker = new Worker(new URL('./cloudWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    giveUp();
    return null;
  }
  worker.onmessage = ({ data }: MessageEvent<CloudReply>) => {
    if (!data.bitmap || !data.stretch) return giveUp();
    if (waiting?.id !== data.id) return data.bitmap.close();
    const { done } = waiting;
    waiting = null;
    done(data.bitmap, data.stretch);
  };
  worker.onerror = giveUp;
  return worker;
}

/**
 * Hands the clouds of `job` to the worker, with the fog's `mask` of build `maskBuild` if it holds
 * another; `done` receives them. False when there is no worker, and the page paints them itself.
 */
export function paintAway(job: Omit<CloudJob, 'id' | 'mask'>, mask: HTMLCanvasElement, maskBuild: number, done: Done): boolean {
  if (!cloudWorker()) return false;
  const id = ++latest;
  waiting = { id, done };
  // The mask is copied at once: building it again meanwhile cannot reach this job.
  const copy = maskBuild === sentMask ? null : createImageBitmap(mask);
  sentMask = maskBuild;
  queue = queue
    .then(() => copy)
    .then(
      (bitmap) => {
        const request: CloudJob = { ...job, id, mask: bitmap };
        worker?.postMessage(request, bitmap ? [bitmap] : []);
      },
      () => {
        sentMask = -1;
        if (waiting?.id === id) waiting = null;
      },
    );
  return true;
}

/** Clouds painted on the page outdate the ones on their way. */
export function forgetClouds(): void {
  latest += 1;
  waiting = null;
}
