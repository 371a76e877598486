// The wall layouts the sight benchmark casts over, each with as many walls as asked, closed by the
// world's edge grown by 1 px as the page does, and a way to place viewers where tokens stand.
import { importBundled } from './bundle.mjs';

const { makeDemoWalls, makeDemoDoors, isDemoFloor } = await importBundled('web/maps/demoCrypt.ts');

const CELL = 64;
/** Crossings per wall of the random layout: 3,377 at 2,000 walls, as on the scene. */
const CROSSINGS_PER_WALL = 1.69;
/** The crypt's plan, in cells, and the gap left between two of its copies. */
const CRYPT_COLS = 19;
const CRYPT_ROWS = 15;
const CRYPT_GAP = 2;

/** Park and Miller's generator, seeded: every run casts over the same scenes. */
export function seeded(seed) {
  let s = seed;
  return () => {
    s = (s * 16807) % 2147483647;
    return s / 2147483647;
  };
}

function withWorldEdges(segments, W, H) {
  segments.push([-1, -1, W + 1, -1], [W + 1, -1, W + 1, H + 1], [W + 1, H + 1, -1, H + 1], [-1, H + 1, -1, -1]);
  return segments;
}

/**
 * Walls of any direction anywhere, crossing one another: the length is chosen so that a wall
 * crosses about CROSSINGS_PER_WALL others whatever the count (random segments of length l in an
 * area A cross n²l²/πA times).
 */
function randomLayout(count, rand) {
  const size = Math.ceil(Math.sqrt(count) * 2.5) * CELL;
  const length = size * Math.sqrt((CROSSINGS_PER_WALL * Math.PI) / count);
  const segments = [];
  for (let n = 0; n < count; n++) {
    const x = rand() * size;
    const y = rand() * size;
    const a = rand() * Math.PI * 2;
    const l = length * (0.5 + rand());
    segments.push([x, y, x + Math.cos(a) * l, y + Math.sin(a) * l]);
  }
  return { segments: withWorldEdges(segments, size, size), viewer: () => [rand() * size, rand() * size] };
}

/**
 * A sheet of rooms of 4 to 9 cells a side, on cell lines: every side but the sheet's border has a
 * doorway of one cell, a third of them shut by a closed door, which blocks sight as a wall does.
 */
function roomsLayout(count, rand) {
  // Border walls, then about 4⅔ walls a room: two sides, each two walls and a third of a door.
  let sides = 2;
  while (4 * sides + 2 * sides * (sides - 1) * (7 / 3) < count) sides++;
  const lines = () => {
    const at = [0];
    for (let k = 0; k < sides; k++) at.push(at[k] + (4 + Math.floor(rand() * 6)) * CELL);
    return at;
  };
  const xs = lines();
  const ys = lines();
  const W = xs[sides];
  const H = ys[sides];
  const segments = [];
  for (let k = 0; k < sides; k++) {
    segments.push([xs[k], 0, xs[k + 1], 0], [xs[k], H, xs[k + 1], H], [0, ys[k], 0, ys[k + 1]], [W, ys[k], W, ys[k + 1]]);
  }
  /** A side from a to b along a line: two walls around a doorway, a third of them shut by a door. */
  const side = (a, b, put) => {
    const gap = a + (1 + Math.floor(rand() * ((b - a) / CELL - 2))) * CELL;
    segments.push(put(a, gap), put(gap + CELL, b));
    if (rand() < 1 / 3) segments.push(put(gap, gap + CELL));
  };
  for (let j = 0; j < sides; j++) {
    for (let i = 0; i < sides; i++) {
      if (j > 0) side(xs[i], xs[i + 1], (a, b) => [a, ys[j], b, ys[j]]);
      if (i > 0) side(ys[j], ys[j + 1], (a, b) => [xs[i], a, xs[i], b]);
    }
  }
  // Past the count, the last rooms lose walls: they open onto one another.
  segments.length = Math.min(segments.length, count);
  return { segments: withWorldEdges(segments, W, H), viewer: () => [rand() * W, rand() * H] };
}

/** Copies of the demonstration crypt side by side, its door closed; viewers stand on its floor. */
function cryptLayout(count, rand) {
  const plan = [...makeDemoWalls(), ...makeDemoDoors()].map((w) => [w.x1, w.y1, w.x2, w.y2]);
  const copies = Math.ceil(count / plan.length);
  const across = Math.ceil(Math.sqrt(copies));
  const stepX = (CRYPT_COLS + CRYPT_GAP) * CELL;
  const stepY = (CRYPT_ROWS + CRYPT_GAP) * CELL;
  const segments = [];
  for (let k = 0; k < copies; k++) {
    const dx = (k % across) * stepX;
    const dy = Math.floor(k / across) * stepY;
    for (const [x1, y1, x2, y2] of plan) segments.push([x1 + dx, y1 + dy, x2 + dx, y2 + dy]);
  }
  segments.length = count;
  const floor = [];
  for (let c = 0; c < CRYPT_COLS; c++) for (let r = 0; r < CRYPT_ROWS; r++) if (isDemoFloor(c, r)) floor.push([c, r]);
  // Only whole copies: the last one may have lost walls to the count.
  const whole = Math.max(1, Math.floor(count / plan.length));
  const viewer = () => {
    const k = Math.floor(rand() * whole);
    const [c, r] = floor[Math.floor(rand() * floor.length)];
    return [(k % across) * stepX + (c + 0.05 + 0.9 * rand()) * CELL, Math.floor(k / across) * stepY + (r + 0.05 + 0.9 * rand()) * CELL];
  };
  return { segments: withWorldEdges(segments, across * stepX, Math.ceil(copies / across) * stepY), viewer };
}

export const LAYOUTS = { random: randomLayout, rooms: roomsLayout, crypt: cryptLayout };
