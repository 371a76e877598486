// The screens outside a table that the router shows first: the landing page and its sign-in
// dialog. The account forms fill them in; this keeps them usable on their own.
import { queryElement } from './helpers';
import { provideRoutine } from './routines';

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

function playLocally(): void {
  window.location.search = '?local=1';
}

provideRoutine('landing', landing);
provideRoutine('openAuthModal', openAuthModal);
provideRoutine('showSignIn', showSignIn);
queryElement('#localBtn')?.addEventListener('click', playLocally);
queryElement('#heroLocal')?.addEventListener('click', playLocally);
