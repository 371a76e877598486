// What the page and the cloud worker say to each other.
import type { WorldRect } from '../common/mapGeometry';
import type { CloudView, Stretch } from './cloudPainting';

/** The clouds to paint as they drifted by `seconds`, and how to stretch them. */
export interface CloudJob {
  id: number;
  /** The fog's mask, sent only when it was built anew since the last job. */
  mask: ImageBitmap | null;
  bounds: WorldRect;
  view: CloudView;
  seconds: number;
  /** Screen pixels from the screen canvas's corner to the board's. */
  inset: number;
  screenWidth: number;
  screenHeight: number;
  k: number;
  margin: number;
  opacity: number;
}

/** The stretched clouds, or no bitmap where the worker has no 2D canvas. */
export interface CloudReply {
  id: number;
  bitmap: ImageBitmap | null;
  stretch: Stretch | null;
}
