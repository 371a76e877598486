// Start-up of the board: its own layers of the frame and the routines that show it.
import { provideRoutine } from '../core/routines';
import { fitView, resizeCanvas } from './canvas';
import { registerFrameLayers } from './frame';
import { startBoard } from './start';
import { installTokenTools } from './tokenToolsInstall';
import { restoreViewMemory, showStoredView, startViewMemory } from './viewMemory';
import { toolPointerCancel, toolPointerDown, toolPointerMove, toolPointerUp } from './toolDispatch';

export function install(): void {
  registerFrameLayers();
  provideRoutine('startBoard', startBoard);
  provideRoutine('resizeCanvas', resizeCanvas);
  provideRoutine('fitView', fitView);
  installTokenTools();
  provideRoutine('restoreViewMemory', restoreViewMemory);
  provideRoutine('showStoredView', showStoredView);
  startViewMemory();
  provideRoutine('toolPointerDown', toolPointerDown);
  provideRoutine('toolPointerMove', toolPointerMove);
  provideRoutine('toolPointerUp', toolPointerUp);
  provideRoutine('toolPointerCancel', toolPointerCancel);
}
