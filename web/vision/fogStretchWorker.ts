// The fog's stretcher: scales the clouds painted at a fraction of the board's resolution up to its
// device pixels on an offscreen canvas, and hands the bitmap back.
import type { StretchRequest, StretchReply } from './fogStretchJob';

interface WorkerScope {
  onmessage: ((event: MessageEvent<StretchRequest>) => void) | null;
  postMessage(message: StretchReply, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
let canvas: OffscreenCanvas | null = null;

scope.onmessage = ({ data }) => {
  const { id, bitmap, part, f, k, tx, ty, width, height, opacity } = data;
  if (!canvas || canvas.width !== width || canvas.height !== height) canvas = new OffscreenCanvas(width, height);
  const c = canvas.getContext('2d');
  if (!c) {
    bitmap.close();
    scope.postMessage({ id, bitmap: null });
    return;
  }
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.clearRect(0, 0, width, height);
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = 'low';
  c.setTransform(k, 0, 0, k, tx, ty);
  c.globalAlpha = opacity;
  c.drawImage(bitmap, 0, 0, part.w, part.h, part.x * f, part.y * f, part.w * f, part.h * f);
  bitmap.close();
  const stretched = canvas.transferToImageBitmap();
  scope.postMessage({ id, bitmap: stretched }, [stretched]);
};
