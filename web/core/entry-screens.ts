// The screens outside a table that the router shows first: the landing page, its sign-in
// dialog and the lobby. The account and lobby modules fill them in; this keeps them usable alone.
import { queryElement } from './helpers';
import { provideRoutine } from './routines';
import { session } from './session';

/** Address fragments that open the lobby on the tab of the same name. */
export const LOBBY_ROUTES = ['campagnes', 'nouvelle', 'rejoindre'];

/** Shows the screen with this id and hides the other screens and the table. */
export function showScreen(id: string): void {
  for (const screen of document.querySelectorAll<HTMLElement>('.screen')) screen.hidden = screen.id !== id;
  const table = queryElement('#app');
  if (table) table.hidden = true;
}

function landing(): void {
  showScreen('authScreen');
}

function openAuthModal(_mode = 'in', message?: string): void {
  const modal = queryElement('#authModal');
  if (modal) modal.hidden = false;
  const msg = queryElement('#authMsg');
  if (msg && message !== undefined) {
    msg.textContent = message;
    msg.classList.remove('err');
  }
}

function showSignIn(message?: string): void {
  landing();
  if (message) openAuthModal('in', message);
}

/** The lobby on the tab that the fragment names, else the landing page; never over an open table. */
function routeLobby(): void {
  if (!session.currentUser) return;
  const table = queryElement('#app');
  if (table && !table.hidden && document.body.classList.contains('intable')) return;
  const tab = window.location.hash.slice(1);
  if (!LOBBY_ROUTES.includes(tab)) {
    landing();
    return;
  }
  showScreen('lobbyScreen');
  for (const button of document.querySelectorAll<HTMLElement>('[data-ltab]')) {
    button.setAttribute('aria-pressed', String(button.dataset.ltab === tab));
  }
  for (const panel of document.querySelectorAll<HTMLElement>('[data-lpanel]')) panel.hidden = panel.dataset.lpanel !== tab;
}

function playLocally(): void {
  window.location.search = '?local=1';
}

export function installEntryScreens(): void {
  provideRoutine('landing', landing);
  provideRoutine('openAuthModal', openAuthModal);
  provideRoutine('showSignIn', showSignIn);
  provideRoutine('routeLobby', routeLobby);
  // A tab names itself in the fragment, so the lobby's routing shows it and the address keeps it.
  for (const tab of document.querySelectorAll<HTMLElement>('[data-ltab]')) {
    tab.addEventListener('click', () => (window.location.hash = tab.dataset.ltab ?? ''));
  }
  queryElement('#localBtn')?.addEventListener('click', playLocally);
  queryElement('#heroLocal')?.addEventListener('click', playLocally);
}
