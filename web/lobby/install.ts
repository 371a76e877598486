// Start-up of the screens outside a table (landing page, sign-in, lobby, wizard, joining) and of
// the game master's settings and library at the table. Their code is a file of its own
// (`screens.ts`) that the local table does not fetch until a player reaches one of them: until
// then each of their routines fetches it and hands its call on.
import { queryElement } from '../core/helpers';
import { provideRoutine, routines } from '../core/routines';
import { forwardRoutines, lateModule } from '../core/late-modules';
import { session } from '../core/session';
import type { ScreenRoutineName } from './screens';
import { endTableProgress } from '../core/table-progress';

/** Every routine of the screens but the wizard's state, which stays empty until they are in. */
const FORWARDED_ROUTINES = [
  'landing',
  'playCampaignOpening',
  'openAuthModal',
  'showSignIn',
  'routeLobby',
  'loadOAuthProviders',
  'renderAccount',
  'joinByInvite',
  'openSettings',
  'saveCharacterToLibrary',
  'saveSelectedMapToLibrary',
  'leaveTable',
] as const satisfies readonly ScreenRoutineName[];

// The wizard and the settings draw the rules' editor through routines that answer at once.
const loadScreens = lateModule(
  async () => (await Promise.all([import('./screens'), routines.loadRulesEditor()]))[0],
  (screens) => screens.installScreens(),
);

/** Online, everybody may go back to the lobby; the game master also gets the invitation button. */
function showTableButtons(): void {
  const online = session.role !== 'local' && !session.spectator;
  const lobbyButton = queryElement('#lobbyBtn');
  if (lobbyButton) lobbyButton.hidden = !online;
  const invite = queryElement('#inviteBtn');
  if (invite) invite.hidden = !(online && session.role === 'gm');
}

export function install(): void {
  provideRoutine('loadScreens', async () => void (await loadScreens()));
  forwardRoutines(FORWARDED_ROUTINES, async () => (await loadScreens()).SCREEN_ROUTINES);
  const enterTable = routines.enterTable;
  provideRoutine('enterTable', () => {
    enterTable();
    showTableButtons();
    endTableProgress();
  });
  // The two ways into the screens from a table bar are bound here, since their code may not be in yet.
  queryElement('#setBtn')?.addEventListener('click', () => void loadScreens().then(({ toggleSettings }) => toggleSettings()));
  // The workshop draws its button itself; a click on it anywhere saves the selected map.
  document.addEventListener('click', (event) => {
    if ((event.target as Element | null)?.closest?.('#mapLib') && session.role !== 'player') void routines.saveSelectedMapToLibrary();
  });
}
