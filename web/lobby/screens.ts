// The screens outside a table (landing page, sign-in, lobby, wizard, joining) and the game
// master's settings and library: a file of their own, fetched when the router leaves the local
// table or when a player first reaches one of them there (`install.ts`).
import { provideRoutine, type Routines } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { bindAccountMenus, renderAccount } from './account';
import { bindAuthForm, loadOAuthProviders, openAuthModal, showSignIn } from './auth-form';
import { bindJoining, joinByInvite } from './joining';
import { bindLanding, landing } from './landing';
import { bindLibrary, saveCharacterToLibrary, saveSelectedMapToLibrary } from './library-panel';
import { bindLobby, leaveTable, routeLobby } from './lobby';
import { bindSettings, closeSettings, followTableChange, settings, settingsState } from './settings';
import { bindWizard, wizardState } from './wizard';
import { opening } from './opening';

/** What the screens provide, by routine name. */
export const SCREEN_ROUTINES = {
  landing,
  wizardState: () => wizardState,
  playCampaignOpening: (title: string) => void opening(title),
  openAuthModal,
  showSignIn,
  routeLobby,
  loadOAuthProviders,
  renderAccount,
  joinByInvite,
  openSettings: settings,
  saveCharacterToLibrary,
  saveSelectedMapToLibrary,
  leaveTable,
} satisfies Partial<Routines>;

export type ScreenRoutineName = keyof typeof SCREEN_ROUTINES;

/** The tool bar's settings button: opens the dialog, or closes it when open. */
export function toggleSettings(): void {
  if (settingsState.open) closeSettings();
  else settings();
}

export function installScreens(): void {
  for (const name of Object.keys(SCREEN_ROUTINES) as ScreenRoutineName[]) provideRoutine(name, SCREEN_ROUTINES[name] as Routines[typeof name]);
  bindAuthForm();
  bindAccountMenus();
  bindLanding();
  bindLobby();
  bindWizard();
  bindJoining();
  bindSettings();
  bindLibrary();
  onTableChange(followTableChange);
}
