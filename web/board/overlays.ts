// The box-selection rectangle and the selected token's resize and rotate handles.
import { ui } from '../core/state';
import { routines } from '../core/routines';
import { board } from './boardState';
import { HANDLE_SIZE, formatTokenSize, handlePositions, tokenSquare } from './geometry';
import { getSelectedToken, isInRoster, type ReadonlyToken } from '../core/helpers';

/** The token whose handles show: one selected token that the user may move, with the plain select tool. */
export function getHandleToken(): ReadonlyToken | undefined {
  if (ui.editMode || ui.fogBrushMode || ui.boardTool !== 'select' || board.selectedTokenIds.size) return undefined;
  const t = getSelectedToken();
  if (!t || isInRoster(t) || (t.hidden && ui.playerView) || !routines.canControl(t)) return undefined;
  return t;
}

export function drawSelectionBox(ctx: CanvasRenderingContext2D): void {
  const drag = board.dragState;
  if (drag?.kind !== 'box' || !drag.moved) return;
  const s = ui.view.s;
  ctx.save();
  ctx.fillStyle = 'rgba(240,215,138,.08)';
  ctx.strokeStyle = 'rgba(240,215,138,.8)';
  ctx.lineWidth = 1.5 / s;
  ctx.setLineDash([6 / s, 4 / s]);
  const x = Math.min(drag.x0, drag.x1);
  const y = Math.min(drag.y0, drag.y1);
  ctx.fillRect(x, y, Math.abs(drag.x1 - drag.x0), Math.abs(drag.y1 - drag.y0));
  ctx.strokeRect(x, y, Math.abs(drag.x1 - drag.x0), Math.abs(drag.y1 - drag.y0));
  ctx.restore();
}

export function drawHandles(ctx: CanvasRenderingContext2D): void {
  const drag = board.dragState;
  if (drag?.kind === 'tok' || drag?.kind === 'box') return;
  const t = getHandleToken();
  if (!t) return;
  const s = ui.view.s;
  const sq = tokenSquare(t);
  const { resize, knob, top } = handlePositions(t, s);
  ctx.save();
  ctx.lineWidth = 1.5 / s;
  ctx.strokeStyle = 'rgba(240,215,138,.55)';
  ctx.setLineDash([5 / s, 4 / s]);
  ctx.strokeRect(sq.x, sq.y, sq.w, sq.h);
  ctx.setLineDash([]);
  ctx.strokeStyle = 'rgba(240,215,138,.8)';
  ctx.beginPath();
  ctx.moveTo(top.x, top.y);
  ctx.lineTo(knob.x, knob.y);
  ctx.stroke();
  ctx.fillStyle = '#f0d78a';
  ctx.strokeStyle = '#2b1c10';
  ctx.lineWidth = 2 / s;
  const side = (HANDLE_SIZE * 1.6) / s;
  ctx.fillRect(resize.x - side / 2, resize.y - side / 2, side, side);
  ctx.strokeRect(resize.x - side / 2, resize.y - side / 2, side, side);
  ctx.beginPath();
  ctx.arc(knob.x, knob.y, (HANDLE_SIZE * 0.85) / s, 0, Math.PI * 2);
  ctx.fill();
  ctx.stroke();
  ctx.lineWidth = 1.6 / s;
  ctx.beginPath();
  ctx.arc(knob.x, knob.y, (HANDLE_SIZE * 0.42) / s, -0.4, 4.2);
  ctx.stroke();
  if (drag?.kind === 'hsize' || drag?.kind === 'hrot') {
    const text = drag.kind === 'hsize' ? formatTokenSize(t.size) : `${Math.round(Number(t.rot) || 0)}°`;
    ctx.translate(resize.x + 16 / s, resize.y - 18 / s);
    ctx.scale(1 / s, 1 / s);
    routines.drawLabelBox(ctx, text, 0, 0);
  }
  ctx.restore();
}
