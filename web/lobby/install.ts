// Start-up of the screens outside a table (landing page, sign-in, lobby, wizard, joining) and of
// the game master's settings and library at the table. Their code is a file of its own
// (`screens.ts`) that the local table does not fetch until a player reaches one of them: until
// then each of their routines fetches it and hands its call on.
import { queryElement } from '../core/helpers';
import { provideRoutine, routines, type Routines } from '../core/routines';
import { session } from '../core/session';
import type { ScreenRoutineName } from './screens';

type ScreensModule = typeof import('./screens');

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
] as const satisfies readonly ScreenRoutineName[];

let screens: Promise<ScreensModule> | undefined;

/** The screens' module, installed once fetched; a failed fetch is tried again at the next need. */
function loadScreens(): Promise<ScreensModule> {
  screens ??= import('./screens').then(
    (module) => {
      module.installScreens();
      return module;
    },
    (error: unknown) => {
      screens = undefined;
      throw error;
    },
  );
  return screens;
}

/** Until the screens install their own, the routine fetches them and calls theirs. */
function forwardOnceLoaded(name: (typeof FORWARDED_ROUTINES)[number]): void {
  const forward = (...args: unknown[]) =>
    loadScreens().then(({ SCREEN_ROUTINES }) => (SCREEN_ROUTINES[name] as (...values: unknown[]) => unknown)(...args));
  provideRoutine(name, forward as Routines[typeof name]);
}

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
  for (const name of FORWARDED_ROUTINES) forwardOnceLoaded(name);
  const enterTable = routines.enterTable;
  provideRoutine('enterTable', () => {
    enterTable();
    showTableButtons();
  });
  // The two ways into the screens from a table bar are bound here, since their code may not be in yet.
  queryElement('#setBtn')?.addEventListener('click', () => void loadScreens().then(({ toggleSettings }) => toggleSettings()));
  // The workshop draws its button itself; a click on it anywhere saves the selected map.
  document.addEventListener('click', (event) => {
    if ((event.target as Element | null)?.closest?.('#mapLib') && session.role !== 'player') void routines.saveSelectedMapToLibrary();
  });
}
