// The cloud worker: paints the fog's drifting clouds and stretches them to the board's device
// pixels on offscreen canvases, and hands the bitmap back.
import { context2d, newCloudPainter, paintClouds, placeStretch, stretchOnto } from './cloudPainting';
import type { CloudJob, CloudReply } from './cloudJob';

interface WorkerScope {
  onmessage: ((event: MessageEvent<CloudJob>) => void) | null;
  postMessage(message: CloudReply, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const painter = newCloudPainter((width, height) => new OffscreenCanvas(width, height));
const screen = new OffscreenCanvas(1, 1);
let stretched = new OffscreenCanvas(1, 1);
let mask: ImageBitmap | null = null;

scope.onmessage = ({ data: job }) => {
  if (job.mask) {
    mask?.close();
    mask = job.mask;
  }
  if (screen.width !== job.screenWidth || screen.height !== job.screenHeight) {
    screen.width = job.screenWidth;
    screen.height = job.screenHeight;
  }
  const s = context2d(screen);
  if (!s || !mask) {
    scope.postMessage({ id: job.id, bitmap: null, stretch: null });
    return;
  }
  const part = paintClouds(painter, s, mask, job.bounds, job.view, job.seconds, job.inset);
  const stretch = placeStretch(part, screen.width, screen.height, job.k, job.margin, job.opacity);
  if (stretched.width !== stretch.width || stretched.height !== stretch.height) stretched = new OffscreenCanvas(stretch.width, stretch.height);
  const t = context2d(stretched);
  if (!t) {
    scope.postMessage({ id: job.id, bitmap: null, stretch: null });
    return;
  }
  if (stretch.w > 0) stretchOnto(t, screen, stretch);
  // Handing the bitmap over leaves the canvas blank for the next job.
  const bitmap = stretched.transferToImageBitmap();
  scope.postMessage({ id: job.id, bitmap, stretch }, [bitmap]);
};
