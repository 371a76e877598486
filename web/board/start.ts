// Starts the board once a table is shown: canvas size, framing, frame loop and input, once per page.
import { queryElement } from '../core/helpers';
import { bindCanvas, fitView, resizeCanvas } from './canvas';
import { renderFrame } from './frame';
import { bindBoardInput } from './input';
import { renderToolbar } from './toolbar';

let started = false;

export function startBoard(): void {
  const canvas = queryElement<HTMLCanvasElement>('#cv');
  if (!canvas) return;
  if (!started) {
    started = true;
    bindCanvas(canvas);
    bindBoardInput(canvas);
    new ResizeObserver(() => resizeCanvas()).observe(canvas);
    requestAnimationFrame(renderFrame);
  }
  resizeCanvas();
  fitView();
  renderToolbar();
}
