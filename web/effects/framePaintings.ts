// Paintings that change at every frame but look the same on every token that shows them alike
// (the blessing's rays, the aura's rings): painted once per frame at their device size and copied
// onto each token, where every token filled the same gradients and stroked the same arcs.

/** Looks kept; past it, they are painted again from nothing (a zoom or a change of size makes new ones). */
const MAX_LOOKS = 64;

interface FramePainting {
  canvas: HTMLCanvasElement;
  /** The time it was painted for. */
  t: number;
}

const paintings = new Map<string, FramePainting>();

/**
 * The painting named by `key` (what it shows, its size and the zoom, not the time) at the time `t`:
 * `paint` draws it on a blank w × h canvas when the painting kept is of another time or none.
 */
export function framePainting(key: string, t: number, w: number, h: number, paint: (c: CanvasRenderingContext2D) => void): HTMLCanvasElement {
  let kept = paintings.get(key);
  if (kept && kept.t === t) return kept.canvas;
  if (!kept) {
    if (paintings.size >= MAX_LOOKS) paintings.clear();
    kept = { canvas: document.createElement('canvas'), t };
    paintings.set(key, kept);
  }
  const { canvas } = kept;
  kept.t = t;
  const c = canvas.getContext('2d')!;
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  } else {
    // Cleared in place, back to the state saved blank: a canvas sized again, even to its size,
    // is made anew in memory.
    c.restore();
    c.clearRect(0, 0, w, h);
  }
  c.save();
  paint(c);
  return canvas;
}
