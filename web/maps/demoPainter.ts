// The demonstration crypt painted layer by layer with the seeded generator, so every participant
// and every load sees the same picture (only the grain differs between loads).
import { CELL_SIZE, DEMO_MAP_COLS, DEMO_MAP_ROWS } from '../core/state';
import { demoRandom as R, isDemoFloor, resetDemoRandom } from './demoCrypt';

const WIDTH = DEMO_MAP_COLS * CELL_SIZE;
const HEIGHT = DEMO_MAP_ROWS * CELL_SIZE;
const STONE = 32;
const i = CELL_SIZE;

type Side = 'top' | 'bottom' | 'left' | 'right';
const SIDES: readonly Side[] = ['top', 'bottom', 'left', 'right'];
const NEIGHBOUR: Record<Side, [number, number]> = { top: [0, -1], bottom: [0, 1], left: [-1, 0], right: [1, 0] };

export const demoMap: { image: HTMLCanvasElement | null; noiseTile: HTMLCanvasElement | null } = { image: null, noiseTile: null };

/** Grey noise from the unseeded random source: the grain is the one thing that differs per load. */
export function makeNoiseTile(size: number, alpha: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext('2d');
  if (!ctx) return canvas;
  const image = ctx.createImageData(size, size);
  for (let p = 0; p < size * size; p++) {
    const v = Math.floor(Math.random() * 256);
    image.data.set([v, v, v, alpha], p * 4);
  }
  ctx.putImageData(image, 0, 0);
  return canvas;
}

function forEachFloorCell(fn: (x: number, y: number, c: number, r: number) => void): void {
  for (let r = 0; r < DEMO_MAP_ROWS; r++) {
    for (let c = 0; c < DEMO_MAP_COLS; c++) if (isDemoFloor(c, r)) fn(c * i, r * i, c, r);
  }
}

function openSides(c: number, r: number): Side[] {
  return SIDES.filter((side) => !isDemoFloor(c + NEIGHBOUR[side][0], r + NEIGHBOUR[side][1]));
}

function disc(ctx: CanvasRenderingContext2D, x: number, y: number, r: number, fill: string | CanvasGradient): void {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

function paintRubble(ctx: CanvasRenderingContext2D): void {
  for (let n = 0; n < 900; n++) {
    const red = Math.trunc(50 + R() * 30);
    const green = Math.trunc(40 + R() * 20);
    const blue = Math.trunc(30 + R() * 15);
    const alpha = 0.25 + R() * 0.3;
    const color = `rgba(${red},${green},${blue},${alpha})`;
    const x = R() * WIDTH;
    const y = R() * HEIGHT;
    disc(ctx, x, y, 4 + R() * 22, color);
  }
}

function paintStone(ctx: CanvasRenderingContext2D, x: number, y: number): void {
  const t = R();
  const base = [118 + t * 26, 106 + t * 22, 88 + t * 18];
  const light = base.map((v, k) => Math.trunc(v + [10, 9, 7][k]));
  const dark = base.map((v, k) => Math.trunc(v - [12, 12, 10][k]));
  const g = ctx.createLinearGradient(x, y, x + STONE, y + STONE);
  g.addColorStop(0, `rgb(${light.join(',')})`);
  g.addColorStop(1, `rgb(${dark.join(',')})`);
  ctx.fillStyle = g;
  ctx.fillRect(x + 1, y + 1, 30, 30);
  ctx.fillStyle = 'rgba(30,22,14,.55)';
  ctx.fillRect(x, y, STONE, 1.5);
  ctx.fillRect(x, y, 1.5, STONE);
  if (R() < 0.12) {
    ctx.strokeStyle = 'rgba(40,30,20,.5)';
    ctx.lineWidth = 1;
    let cx = x + R() * STONE;
    let cy = y + R() * STONE;
    ctx.beginPath();
    ctx.moveTo(cx, cy);
    for (let s = 0; s < 3; s++) {
      cx += R() * 12 - 6;
      cy += R() * 12 - 6;
      ctx.lineTo(cx, cy);
    }
    ctx.stroke();
  }
  if (R() < 0.08) {
    const mx = x + R() * STONE;
    const my = y + R() * STONE;
    disc(ctx, mx, my, 3 + R() * 6, 'rgba(70,90,50,.25)');
  }
}

function paintFlagstones(ctx: CanvasRenderingContext2D): void {
  forEachFloorCell((x, y) => {
    for (const sy of [0, STONE]) for (const sx of [0, STONE]) paintStone(ctx, x + sx, y + sy);
  });
}

function paintWallShadows(ctx: CanvasRenderingContext2D): void {
  forEachFloorCell((x, y, c, r) => {
    for (const side of openSides(c, r)) {
      let g: CanvasGradient;
      let band: [number, number, number, number];
      if (side === 'top') {
        g = ctx.createLinearGradient(0, y, 0, y + 22);
        g.addColorStop(0, 'rgba(0,0,0,.55)');
        band = [x, y, 64, 22];
      } else if (side === 'bottom') {
        g = ctx.createLinearGradient(0, y + 64, 0, y + 50);
        g.addColorStop(0, 'rgba(0,0,0,.4)');
        band = [x, y + 50, 64, 14];
      } else if (side === 'left') {
        g = ctx.createLinearGradient(x, 0, x + 18, 0);
        g.addColorStop(0, 'rgba(0,0,0,.5)');
        band = [x, y, 18, 64];
      } else {
        g = ctx.createLinearGradient(x + 64, 0, x + 46, 0);
        g.addColorStop(0, 'rgba(0,0,0,.5)');
        band = [x + 46, y, 18, 64];
      }
      g.addColorStop(1, 'rgba(0,0,0,0)');
      ctx.fillStyle = g;
      ctx.fillRect(...band);
    }
  });
}

function wallBand(side: Side, x: number, y: number): [number, number, number, number] {
  if (side === 'top') return [x - 12, y - 12, 88, 12];
  if (side === 'bottom') return [x - 12, y + 64, 88, 12];
  if (side === 'left') return [x - 12, y - 12, 12, 88];
  return [x + 64, y - 12, 12, 88];
}

function paintWalls(ctx: CanvasRenderingContext2D): void {
  ctx.fillStyle = '#4b4036';
  forEachFloorCell((x, y, c, r) => {
    for (const side of openSides(c, r)) ctx.fillRect(...wallBand(side, x, y));
  });
  forEachFloorCell((x, y, c, r) => {
    for (const side of openSides(c, r)) {
      const [bx, by, bw, bh] = wallBand(side, x, y);
      const horizontal = side === 'top' || side === 'bottom';
      if (side === 'top') {
        ctx.fillStyle = 'rgba(255,235,200,.12)';
        ctx.fillRect(bx, by, bw, 2);
      }
      ctx.strokeStyle = 'rgba(20,14,10,.6)';
      ctx.lineWidth = 1.2;
      for (const off of [0, 22, 44, 66]) {
        if (horizontal) ctx.strokeRect(bx + off, by, 22, bh);
        else ctx.strokeRect(bx, by + off, bw, 22);
      }
    }
  });
}

function paintProps(ctx: CanvasRenderingContext2D): void {
  // Carpet.
  ctx.save();
  ctx.translate(11.5 * i, 9 * i);
  ctx.fillStyle = '#6b1d16';
  ctx.fillRect(0, 0, 4 * i, 2 * i);
  ctx.strokeStyle = '#c49a44';
  ctx.lineWidth = 3;
  ctx.strokeRect(8, 8, 4 * i - 16, 2 * i - 16);
  ctx.strokeStyle = 'rgba(196,154,68,.5)';
  ctx.lineWidth = 1.5;
  ctx.strokeRect(16, 16, 4 * i - 32, 2 * i - 32);
  ctx.beginPath();
  ctx.moveTo(2 * i, 20);
  ctx.lineTo(2 * i + 30, i);
  ctx.lineTo(2 * i, 2 * i - 20);
  ctx.lineTo(2 * i - 30, i);
  ctx.closePath();
  ctx.stroke();
  ctx.restore();

  // Barrels.
  for (const [bx, by] of [
    [2.55, 8.55],
    [3.3, 9.3],
    [2.55, 9.4],
  ]) {
    const x = bx * i;
    const y = by * i;
    disc(ctx, x + 3, y + 4, 20, 'rgba(0,0,0,.4)');
    const g = ctx.createRadialGradient(x - 6, y - 6, 0, x, y, 20);
    g.addColorStop(0, '#9a6a3c');
    g.addColorStop(1, '#4d3018');
    disc(ctx, x, y, 20, g);
    ctx.strokeStyle = '#2a1b0e';
    ctx.lineWidth = 3;
    for (const hoop of [16, 8]) {
      ctx.beginPath();
      ctx.arc(x, y, hoop, 0, Math.PI * 2);
      ctx.stroke();
    }
  }

  // Chest.
  ctx.save();
  ctx.translate(14.6 * i, 2.4 * i);
  ctx.fillStyle = 'rgba(0,0,0,.4)';
  ctx.fillRect(4, 6, 56, 38);
  ctx.fillStyle = '#6b4423';
  ctx.fillRect(0, 0, 56, 38);
  ctx.fillStyle = '#8a5a2e';
  ctx.fillRect(0, 0, 56, 14);
  ctx.fillStyle = '#c49a44';
  ctx.fillRect(0, 12, 56, 4);
  ctx.fillRect(10, 0, 4, 38);
  ctx.fillRect(42, 0, 4, 38);
  ctx.fillRect(24, 14, 8, 10);
  ctx.restore();

  // Round table.
  const tx = 12.5 * i;
  const ty = 4 * i;
  disc(ctx, tx + 4, ty + 5, 40, 'rgba(0,0,0,.4)');
  const wood = ctx.createRadialGradient(tx, ty, 0, tx, ty, 40);
  wood.addColorStop(0, '#8a6038');
  wood.addColorStop(1, '#4b311a');
  disc(ctx, tx, ty, 40, wood);
  ctx.strokeStyle = 'rgba(30,18,8,.6)';
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let d = -30; d <= 30; d += 10) {
    ctx.moveTo(tx - 38, ty + d);
    ctx.lineTo(tx + 38, ty + d);
  }
  ctx.stroke();

  // Well.
  const wx = 6 * i;
  const wy = 6.5 * i;
  disc(ctx, wx + 4, wy + 5, 46, 'rgba(0,0,0,.45)');
  disc(ctx, wx, wy, 46, '#6e655a');
  disc(ctx, wx, wy, 30, '#07080b');
  ctx.strokeStyle = '#3a332b';
  ctx.lineWidth = 2;
  ctx.beginPath();
  for (let k = 0; k < 13; k++) {
    const a = k * 0.52;
    ctx.moveTo(wx + Math.cos(a) * 30, wy + Math.sin(a) * 30);
    ctx.lineTo(wx + Math.cos(a) * 46, wy + Math.sin(a) * 46);
  }
  ctx.stroke();

  // Bones.
  ctx.strokeStyle = '#d9cdb2';
  ctx.lineWidth = 4;
  ctx.lineCap = 'round';
  for (const [bx, by, turn] of [
    [5.2, 12.3, 0.6],
    [6.1, 12.8, -0.4],
  ]) {
    ctx.save();
    ctx.translate(bx * i, by * i);
    ctx.rotate(turn);
    ctx.beginPath();
    ctx.moveTo(-14, 0);
    ctx.lineTo(14, 0);
    ctx.stroke();
    ctx.restore();
  }
  ctx.lineCap = 'butt';
}

export function paintDemoMap(): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  const ctx = canvas.getContext('2d');
  if (!ctx) return canvas;
  resetDemoRandom();
  ctx.fillStyle = '#1d1814';
  ctx.fillRect(0, 0, WIDTH, HEIGHT);
  paintRubble(ctx);
  paintFlagstones(ctx);
  paintWallShadows(ctx);
  paintWalls(ctx);
  paintProps(ctx);
  demoMap.noiseTile ??= makeNoiseTile(128, 26);
  const grain = ctx.createPattern(demoMap.noiseTile, 'repeat');
  if (grain) {
    ctx.globalCompositeOperation = 'overlay';
    ctx.fillStyle = grain;
    ctx.fillRect(0, 0, WIDTH, HEIGHT);
    ctx.globalCompositeOperation = 'source-over';
  }
  demoMap.image = canvas;
  return canvas;
}
