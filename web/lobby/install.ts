// Start-up of the screens outside a table (landing page, sign-in, lobby, wizard, joining) and of
// the game master's settings and library at the table.
import { queryElement } from '../core/helpers';
import { provideRoutine, routines } from '../core/routines';
import { session } from '../core/session';
import { bindAccountMenus, renderAccount } from './account';
import { bindAuthForm, loadOAuthProviders, openAuthModal, showSignIn } from './auth-form';
import { bindJoining, joinByInvite } from './joining';
import { bindLanding, landing } from './landing';
import { bindLibrary, saveCharacterToLibrary, saveSelectedMapToLibrary } from './library-panel';
import { bindLobby, routeLobby } from './lobby';
import { bindSettings, settings } from './settings';
import { bindWizard, NC } from './wizard';
import { opening } from './opening';

/** Online, everybody may go back to the lobby; the game master also gets the invitation button. */
function showTableButtons(): void {
  const online = session.role !== 'local' && !session.spectator;
  const lobbyButton = queryElement('#lobbyBtn');
  if (lobbyButton) lobbyButton.hidden = !online;
  const invite = queryElement('#inviteBtn');
  if (invite) invite.hidden = !(online && session.role === 'gm');
}

export function install(): void {
  provideRoutine('landing', landing);
  provideRoutine('wizardState', () => NC);
  provideRoutine('playCampaignOpening', (title) => void opening(title));
  provideRoutine('openAuthModal', openAuthModal);
  provideRoutine('showSignIn', showSignIn);
  provideRoutine('routeLobby', routeLobby);
  provideRoutine('loadOAuthProviders', loadOAuthProviders);
  provideRoutine('renderAccount', renderAccount);
  provideRoutine('joinByInvite', joinByInvite);
  provideRoutine('openSettings', settings);
  provideRoutine('saveCharacterToLibrary', saveCharacterToLibrary);
  provideRoutine('saveSelectedMapToLibrary', saveSelectedMapToLibrary);
  const enterTable = routines.enterTable;
  provideRoutine('enterTable', () => {
    enterTable();
    showTableButtons();
  });
  bindAuthForm();
  bindAccountMenus();
  bindLanding();
  bindLobby();
  bindWizard();
  bindJoining();
  bindSettings();
  bindLibrary();
}

