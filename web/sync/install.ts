// Start-up of the saving and the online play: the routines the router, the board and the
// writers call through the registry.
import { provideRoutine } from '../core/routines';
import { openCampaign } from './campaign-open';
import { canControl } from './control';
import { startLocalMode } from './local-mode';
import { loadProfile } from './profile';
import { doSave } from './save-entry';

export function install(): void {
  provideRoutine('loadProfile', loadProfile);
  provideRoutine('startLocalMode', startLocalMode);
  provideRoutine('openCampaign', openCampaign);
  provideRoutine('doSave', doSave);
  provideRoutine('canControl', canControl);
}
