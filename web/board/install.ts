// Start-up of the board: its own layers of the frame and the routines that show it.
import { provideRoutine } from '../core/routines';
import { fitView, resizeCanvas } from './canvas';
import { registerFrameLayers } from './frame';
import { startBoard } from './start';
import { installTokenTools } from './tokenToolsInstall';
import { toolPointerDown, toolPointerMove, toolPointerUp } from './toolDispatch';
import { restoreViewMemory, showStoredView, startViewMemory } from './viewMemory';

export function install(): void {
  registerFrameLayers();
  provideRoutine('startBoard', startBoard);
  provideRoutine('resizeCanvas', resizeCanvas);
  provideRoutine('fitView', fitView);
  provideRoutine('toolPointerDown', (event, point) => toolPointerDown(event, point) === true);
  provideRoutine('toolPointerMove', toolPointerMove);
  provideRoutine('toolPointerUp', toolPointerUp);
  installTokenTools();
  provideRoutine('restoreViewMemory', restoreViewMemory);
  provideRoutine('showStoredView', showStoredView);
  startViewMemory();
}
