// Doors drawn as wooden planks; an open one swings aside and leaves a dashed trace of where it shuts.
import { state, ui } from '../core/state';
import type { Door } from './types';

const OPEN_SWING = -1.25;

export function drawDoor(ctx: CanvasRenderingContext2D, door: Door, outlined: boolean): void {
  const L = Math.hypot(door.x2 - door.x1, door.y2 - door.y1);
  if (!Number.isFinite(L)) return;
  ctx.save();
  ctx.translate(door.x1, door.y1);
  ctx.rotate(Math.atan2(door.y2 - door.y1, door.x2 - door.x1));
  if (door.open) {
    ctx.save();
    ctx.strokeStyle = 'rgba(30,18,8,.6)';
    ctx.lineWidth = 2;
    ctx.setLineDash([5, 5]);
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.lineTo(L, 0);
    ctx.stroke();
    ctx.restore();
    ctx.rotate(OPEN_SWING);
  }
  ctx.fillStyle = 'rgba(0,0,0,.45)';
  ctx.fillRect(2, -4, L, 12);
  const wood = ctx.createLinearGradient(0, -6, 0, 6);
  wood.addColorStop(0, '#8a5a2e');
  wood.addColorStop(1, '#4e3018');
  ctx.fillStyle = wood;
  ctx.fillRect(0, -6, L, 12);
  ctx.strokeStyle = 'rgba(25,14,5,.7)';
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let s = L / 4; s < L - 1; s += L / 4) {
    ctx.moveTo(s, -6);
    ctx.lineTo(s, 6);
  }
  ctx.rect(0, -6, L, 12);
  ctx.stroke();
  ctx.fillStyle = '#d8b060';
  for (const nx of [6, L - 6]) {
    ctx.beginPath();
    ctx.arc(nx, 0, 2.4, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.fillStyle = '#c49a44';
  ctx.fillRect(0.72 * L, -2, 6, 4);
  if (outlined) {
    ctx.strokeStyle = '#6fd0c4';
    ctx.lineWidth = 2;
    ctx.strokeRect(-2, -8, L + 4, 16);
  }
  ctx.restore();
}

/** Board layer: every door, open or closed, outlined in the map editor. */
export function drawDoors(ctx: CanvasRenderingContext2D): void {
  for (const door of state.doors ?? []) drawDoor(ctx, door, ui.editMode);
}
