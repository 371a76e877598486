// Starts the board once a table is shown: canvas size, frame loop and input, once per page. The
// framing is the table entry's to choose: a remembered or stored view wins over fitting the maps.
import { queryElement } from '../core/helpers';
import { bindCanvas, resizeCanvas } from './canvas';
import { renderFrame } from './frame';
import { bindBoardInput } from './input';
import { markTableEntered } from './viewMemory';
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
    markTableEntered();
  }
  resizeCanvas();
  renderToolbar();
}
