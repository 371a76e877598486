// Starts the board once a table is shown: canvas size, frame loop and input, once per page. The
// framing is the table entry's to choose: a remembered or stored view wins over fitting the maps.
import { requestBoardFrame } from '../core/board-frames';
import { queryElement } from '../core/helpers';
import { bindCanvas, resizeCanvas } from './canvas';
import { renderFrame } from './frame';
import { bindBoardInput } from './input';
import { markTableEntered } from './viewMemory';
import { renderToolbar } from './toolbar';

let started = false;

/**
 * Input anywhere on the page may change what the board shows (a tool, a panel's setting, a
 * hovered token, a dragged item), so each of these draws the next frame.
 */
const BOARD_WAKING_EVENTS = [
  'pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'pointerleave', 'wheel', 'click', 'dblclick',
  'contextmenu', 'keydown', 'keyup', 'input', 'change', 'dragover', 'drop', 'dragend', 'blur',
] as const;

export function startBoard(): void {
  const canvas = queryElement<HTMLCanvasElement>('#cv');
  if (!canvas) return;
  if (!started) {
    started = true;
    bindCanvas(canvas);
    bindBoardInput(canvas);
    for (const type of BOARD_WAKING_EVENTS) window.addEventListener(type, requestBoardFrame, { capture: true, passive: true });
    // Names and marks are measured in the theme's fonts, which may arrive after the first frame.
    document.fonts?.addEventListener('loadingdone', requestBoardFrame);
    new ResizeObserver(() => resizeCanvas()).observe(canvas);
    requestAnimationFrame(renderFrame);
    markTableEntered();
  }
  resizeCanvas();
  renderToolbar();
}
