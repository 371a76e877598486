// Start-up of the saving and the online play: the routines the router, the board and the
// writers call through the registry.
import { provideRoutine } from '../core/routines';
import { canControl } from './control';
import { doSave, startLocalMode } from './local-mode';
import { loadProfile } from './profile';

export function install(): void {
  provideRoutine('loadProfile', loadProfile);
  provideRoutine('startLocalMode', startLocalMode);
  provideRoutine('doSave', doSave);
  provideRoutine('canControl', canControl);
}
