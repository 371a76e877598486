// Start-up of the board: its own layers of the frame and the routines that show it.
import { provideRoutine } from '../core/routines';
import { fitView, resizeCanvas } from './canvas';
import { registerFrameLayers } from './frame';
import { startBoard } from './start';
import { toolPointerCancel, toolPointerDown, toolPointerMove, toolPointerUp } from './toolDispatch';

export function install(): void {
  registerFrameLayers();
  provideRoutine('startBoard', startBoard);
  provideRoutine('resizeCanvas', resizeCanvas);
  provideRoutine('fitView', fitView);
  provideRoutine('toolPointerDown', toolPointerDown);
  provideRoutine('toolPointerMove', toolPointerMove);
  provideRoutine('toolPointerUp', toolPointerUp);
  provideRoutine('toolPointerCancel', toolPointerCancel);
}
