// The fog as the board shows it: a slate with drifting clouds, painted on a reduced-resolution
// screen canvas cut to the mask, stretched to the board's device pixels, then laid over the board.
import { AMBIENT_FRAME_MS, requestAmbientFrame, requestMotionFrame, takeAmbientRepaint } from '../core/board-frames';
import { reducedMotion, ui } from '../core/state';
import { lateModule } from '../core/late-modules';
import { context, fogState, newCanvas } from './fogCanvases';
import { visionSignals } from './signals';
import type { WorldRect } from '../common/mapGeometry';
import { newCloudPainter, paintClouds, placeStretch, SCREEN_SCALE, stretchOnto, type Stretch } from './cloudPainting';

/**
 * During a pointer gesture the screen canvas is painted this many CSS pixels beyond each side of
 * the board, so that a pan moves the painted clouds instead of painting them on every frame.
 */
const GESTURE_SCREEN_MARGIN = 64;
/** During a gesture the clouds' drift is painted this often: a slow drift shows no difference. */
const GESTURE_DRIFT_FRAME_MS = 250;
/**
 * The worker that paints drifting clouds comes once the page has settled, so that the first
 * screen's bytes never wait for it; until then the page paints them itself.
 */
const CLOUD_WORKER_AFTER_MS = 3000;

let cloudWorker: typeof import('./cloudWorkerClient') | null = null;
const loadCloudWorker = lateModule(
  () => import('./cloudWorkerClient'),
  (module) => (cloudWorker = module),
);

const painter = newCloudPainter(newCanvas);

/** The screen canvas, and what and where the clouds were last painted for. */
let screen: { canvas: HTMLCanvasElement; signature: string; time: number; x: number; y: number } | null = null;

/**
 * The clouds stretched to device pixels, and the view position they were painted for. The fog's
 * opacity is laid into the bitmap: copied opaque, it blends several times faster than under a
 * global opacity.
 */
interface Stretched {
  image: HTMLCanvasElement | ImageBitmap;
  stretch: Stretch;
  vx: number;
  vy: number;
}

/** The clouds as the board shows them, stretched once per paint: a pan between paints only moves them. */
let stretched: Stretched | null = null;
/** The page's own stretching canvas, and how much of it its last stretch filled. */
let pageStretch: { canvas: HTMLCanvasElement; w: number; h: number } | null = null;

function cssScale(ctx: CanvasRenderingContext2D): number {
  const k = ctx.getTransform().a / ui.view.s;
  return Number.isFinite(k) && k > 0 ? k : 1;
}

export function drawFog(ctx: CanvasRenderingContext2D, time: number, opacity: number): void {
  const mask = fogState.fogCanvas;
  const bounds = fogState.fogBounds;
  if (!mask || !bounds) return;
  if (!reducedMotion) requestAmbientFrame();
  const k = cssScale(ctx);
  const cssW = ctx.canvas.width / k;
  const cssH = ctx.canvas.height / k;
  const margin = visionSignals.pointerGesture ? GESTURE_SCREEN_MARGIN : 0;
  const sw = Math.max(1, Math.ceil(SCREEN_SCALE * (cssW + 2 * margin)));
  const sh = Math.max(1, Math.ceil(SCREEN_SCALE * (cssH + 2 * margin)));
  if (!screen || screen.canvas.width !== sw || screen.canvas.height !== sh) {
    screen = { canvas: screen?.canvas ?? newCanvas(sw, sh), signature: '', time: 0, x: 0, y: 0 };
    screen.canvas.width = sw;
    screen.canvas.height = sh;
  }
  const { view } = ui;
  const signature = [view.s, fogState.lastFogBuildTime, margin].join(',');
  const placed = signature === screen.signature && Math.abs(view.x - screen.x) <= margin && Math.abs(view.y - screen.y) <= margin;
  const kept = stretched?.stretch.k === k && stretched.stretch.opacity === opacity;
  // The clouds drift at the ambient rate, and at a lower one during a gesture: each repaint then
  // stretches them over the whole board again, which cost a pan more than the rest of its frames.
  // A drift that another ambient repaint already weighs on this frame waits for the next one.
  const drifted = !reducedMotion && time - screen.time >= (margin ? GESTURE_DRIFT_FRAME_MS : AMBIENT_FRAME_MS);
  const seconds = reducedMotion ? 0 : time / 1000;
  const painted = !placed || !kept || (drifted && takeAmbientRepaint(time));
  if (!placed || !kept) {
    takeAmbientRepaint(time);
    cloudWorker?.forgetClouds();
    paintHere(screen.canvas, mask, bounds, k, margin, opacity, seconds);
  } else if (painted) {
    if (!cloudWorker && performance.now() >= CLOUD_WORKER_AFTER_MS) loadCloudWorker().catch(() => undefined);
    const job = { bounds, view: { ...view }, seconds, inset: margin * SCREEN_SCALE, screenWidth: sw, screenHeight: sh, k, margin, opacity };
    const late = (bitmap: ImageBitmap, stretch: Stretch) => {
      showStretched({ image: bitmap, stretch, vx: job.view.x, vy: job.view.y });
      requestMotionFrame();
    };
    if (!cloudWorker?.paintAway(job, mask, fogState.lastFogBuildTime, late)) paintHere(screen.canvas, mask, bounds, k, margin, opacity, seconds);
  } else if (drifted) {
    requestMotionFrame();
  }
  if (painted) Object.assign(screen, { signature, time, x: view.x, y: view.y });
  const shown = stretched;
  if (!shown || !(shown.stretch.w > 0 && shown.stretch.h > 0)) return;
  // Whole device pixels: the stretched clouds are copied straight, not filtered again.
  const { x, y, w, h } = shown.stretch;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = 1;
  ctx.drawImage(shown.image, 0, 0, w, h, x + Math.round(k * (view.x - shown.vx)), y + Math.round(k * (view.y - shown.vy)), w, h);
  ctx.restore();
}

/** Paints the clouds on the page's screen canvas and stretches them on its own canvas. */
function paintHere(canvas: HTMLCanvasElement, mask: HTMLCanvasElement, bounds: WorldRect, k: number, margin: number, opacity: number, seconds: number): void {
  const { view } = ui;
  const part = paintClouds(painter, context(canvas), mask, bounds, view, seconds, margin * SCREEN_SCALE);
  const stretch = placeStretch(part, canvas.width, canvas.height, k, margin, opacity);
  const target = pageStretch?.canvas ?? newCanvas(1, 1);
  const c = context(target);
  if (target.width !== stretch.width || target.height !== stretch.height) {
    target.width = stretch.width;
    target.height = stretch.height;
  } else if (pageStretch) {
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, pageStretch.w, pageStretch.h);
  }
  pageStretch = { canvas: target, w: stretch.w, h: stretch.h };
  if (stretch.w > 0) stretchOnto(c, canvas, stretch);
  showStretched({ image: target, stretch, vx: view.x, vy: view.y });
}

function showStretched(next: Stretched): void {
  // A bitmap from the worker is given back at once; the page's own canvas is kept for the next.
  if (stretched && stretched.image !== next.image && 'close' in stretched.image) stretched.image.close();
  stretched = next;
}
