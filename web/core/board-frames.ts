// When the board is drawn. A software-drawn frame of the whole board costs tens of milliseconds,
// and every drawn frame makes the browser blur the glass panels over it again: an unchanged
// board is not drawn again. A change (of the table, the view, input, a loaded image) draws the
// next frame; a layer that moves on its own asks for its next frame while it draws, either at once
// (a throw, a glide) or, for ambient motion (drifting clouds, flickering flames), at a lower rate.

/** Ambient motion is sampled at 15 frames a second: slow drift and a flicker of a few hertz look the same. */
export const AMBIENT_FRAME_MS = 66;

let frameWanted = true;
let ambientWanted = false;
let lastDrawn = -Infinity;
/** Counts the requests that may have changed what the board shows under its moving layers. */
let groundChanges = 0;
/** The animation frame that last made an ambient repaint. */
let ambientRepaintAt = -Infinity;
let ambientRequests = 0;

/** Draws the board at the next animation frame: something on it changed. */
export function requestBoardFrame(): void {
  frameWanted = true;
  groundChanges += 1;
}

/**
 * Draws the board at the next animation frame for a layer above the ground (the maps, grid, doors
 * and lights) that moves on its own: the ground kept from the last frame is still good.
 */
export function requestMotionFrame(): void {
  frameWanted = true;
}

/** Grows whenever the ground may have changed: a ground kept under another count is stale. */
export function groundChangeCount(): number {
  return groundChanges;
}

/**
 * Whether a layer may repaint its ambient motion in the frame at `time`. Two such repaints (the
 * flickering lights, the drifting clouds) falling in one frame would double its cost, so one waits
 * for the next frame, which a motion a frame late cannot show.
 */
export function takeAmbientRepaint(time: number): boolean {
  if (ambientRepaintAt === time) return false;
  ambientRepaintAt = time;
  return true;
}

/** Draws the board again once `AMBIENT_FRAME_MS` have passed since the last drawn frame. */
export function requestAmbientFrame(): void {
  ambientWanted = true;
  ambientRequests += 1;
}

/** Grows with every ambient request: a layer drawn between two readings asked for one if it changed. */
export function ambientRequestCount(): number {
  return ambientRequests;
}

/** Whether the animation frame at `time` draws the board; the requests it answers are spent. */
export function takeBoardFrame(time: number): boolean {
  if (!frameWanted && !(ambientWanted && time - lastDrawn >= AMBIENT_FRAME_MS)) return false;
  frameWanted = false;
  ambientWanted = false;
  lastDrawn = time;
  return true;
}
