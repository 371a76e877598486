// One die drawn on the board canvas, centred on the origin: its outline by number of faces, its
// inner edges, and the face value.
import { routines } from '../core/routines';
import { goldTones } from '../core/theme';

function polygon(ctx: CanvasRenderingContext2D, sides: number, radius: number, dy = 0): void {
  for (let i = 0; i < sides; i++) {
    const a = -Math.PI / 2 + (i * 2 * Math.PI) / sides;
    const x = Math.cos(a) * radius;
    const y = Math.sin(a) * radius + dy;
    if (i === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.closePath();
}

function lines(ctx: CanvasRenderingContext2D, points: [number, number][], closed = false): void {
  points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  if (closed) ctx.closePath();
}

export function drawDieShape(ctx: CanvasRenderingContext2D, faces: number, s: number): void {
  ctx.beginPath();
  switch (faces) {
    case 4:
      polygon(ctx, 3, 1.15 * s, 0.15 * s);
      break;
    case 6:
      if (typeof ctx.roundRect === 'function') ctx.roundRect(-0.88 * s, -0.88 * s, 1.76 * s, 1.76 * s, 0.22 * s);
      else ctx.rect(-0.88 * s, -0.88 * s, 1.76 * s, 1.76 * s);
      break;
    case 8:
      lines(ctx, [[0, -1.1 * s], [0.95 * s, 0], [0, 1.1 * s], [-0.95 * s, 0]], true);
      break;
    case 10:
    case 100:
      lines(ctx, [[0, -1.1 * s], [s, -0.1 * s], [0.55 * s, 0.75 * s], [-0.55 * s, 0.75 * s], [-s, -0.1 * s]], true);
      break;
    case 12:
      polygon(ctx, 5, 1.05 * s);
      break;
    default:
      polygon(ctx, 6, 1.08 * s);
  }
}

function innerLines(ctx: CanvasRenderingContext2D, faces: number, s: number): void {
  ctx.beginPath();
  if (faces === 20) polygon(ctx, 3, 0.62 * s);
  else if (faces === 8) lines(ctx, [[-0.95 * s, 0], [0.95 * s, 0]]);
  else if (faces === 10 || faces === 100) lines(ctx, [[-s, -0.1 * s], [0, 0.25 * s], [s, -0.1 * s]]);
  else if (faces === 12) polygon(ctx, 5, 0.62 * s);
  else return;
  ctx.stroke();
}

function textOffset(faces: number, s: number): number {
  if (faces === 4) return 0.32 * s;
  if (faces === 10 || faces === 100) return 0.02 * s;
  return 0.04 * s;
}

export function drawDie(ctx: CanvasRenderingContext2D, faces: number, s: number, text: string, highlight: string | null): void {
  const { hi, mid } = goldTones;
  ctx.save();
  drawDieShape(ctx, faces, s);
  ctx.shadowColor = 'rgba(0,0,0,.55)';
  ctx.shadowBlur = 14;
  ctx.shadowOffsetY = 6;
  ctx.fillStyle = 'rgba(14,11,16,.9)';
  ctx.fill();
  ctx.shadowColor = 'transparent';
  ctx.shadowBlur = 0;
  ctx.shadowOffsetY = 0;
  if (highlight) {
    ctx.save();
    ctx.lineWidth = 3;
    ctx.strokeStyle = highlight;
    ctx.shadowColor = highlight;
    ctx.shadowBlur = 26;
    ctx.stroke();
    ctx.restore();
  }
  ctx.lineWidth = 2;
  ctx.strokeStyle = highlight ?? hi;
  ctx.stroke();
  ctx.save();
  ctx.lineWidth = 1;
  ctx.strokeStyle = mid;
  ctx.globalAlpha *= 0.35;
  innerLines(ctx, faces, s);
  ctx.restore();
  const size = Math.round(s * (text.length > 2 ? 0.6 : 0.78));
  ctx.font = `600 ${size}px Inter, "Alegreya Sans", sans-serif`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = highlight ?? hi;
  ctx.fillText(text, 0, textOffset(faces, s));
  ctx.restore();
}
