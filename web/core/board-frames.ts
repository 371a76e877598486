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

/** Draws the board at the next animation frame. */
export function requestBoardFrame(): void {
  frameWanted = true;
}

/** Draws the board again once `AMBIENT_FRAME_MS` have passed since the last drawn frame. */
export function requestAmbientFrame(): void {
  ambientWanted = true;
}

/** Whether the animation frame at `time` draws the board; the requests it answers are spent. */
export function takeBoardFrame(time: number): boolean {
  if (!frameWanted && !(ambientWanted && time - lastDrawn >= AMBIENT_FRAME_MS)) return false;
  frameWanted = false;
  ambientWanted = false;
  lastDrawn = time;
  return true;
}
