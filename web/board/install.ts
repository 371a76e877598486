// Start-up of the board: its own layers of the frame and the routines that show it.
import { provideRoutine } from '../core/routines';
import { fitView, resizeCanvas } from './canvas';
import { registerFrameLayers } from './frame';
import { startBoard } from './start';
import { restoreViewMemory, showStoredView, startViewMemory } from './viewMemory';

export function install(): void {
  registerFrameLayers();
  provideRoutine('startBoard', startBoard);
  provideRoutine('resizeCanvas', resizeCanvas);
  provideRoutine('fitView', fitView);
  provideRoutine('restoreViewMemory', restoreViewMemory);
  provideRoutine('showStoredView', showStoredView);
  startViewMemory();
}
