// The signed-in user's account menus (in the landing page's and the lobby's headers): the name
// shown at the table, renaming, signing out.
import { queryElement } from '../core/helpers';
import { session } from '../core/session';
import { backendClient } from '../sync/backend';
import { navigateHome, setMsg } from './page';

export const USER_NAME_MAX = 30;

export function renderAccount(): void {
  const user = session.currentUser;
  document.body.classList.toggle('signed', !!user);
  if (!user) return;
  for (const input of document.querySelectorAll<HTMLInputElement>('.meName')) {
    if (document.activeElement !== input) input.value = user.name;
  }
  for (const el of document.querySelectorAll<HTMLElement>('.lmename, .meNameTxt')) el.textContent = user.name;
  const initial = user.name ? user.name.charAt(0).toUpperCase() : '?';
  for (const el of document.querySelectorAll<HTMLElement>('.lav')) el.textContent = initial;
}

export function closeAccountMenus(): void {
  for (const menu of document.querySelectorAll<HTMLElement>('.lmemenu')) {
    menu.hidden = true;
    menu.previousElementSibling?.setAttribute('aria-expanded', 'false');
  }
}

function onDocumentClick(event: MouseEvent): void {
  const target = event.target as Element | null;
  const button = target?.closest<HTMLElement>('.lmebtn');
  if (button) {
    const menu = button.nextElementSibling as HTMLElement | null;
    const wasHidden = !!menu?.hidden;
    closeAccountMenus();
    if (menu && wasHidden) {
      menu.hidden = false;
      button.setAttribute('aria-expanded', 'true');
      menu.querySelector<HTMLInputElement>('input')?.focus();
    }
    return;
  }
  const inMenu = target?.closest('.lmemenu');
  if (inMenu && !target?.closest('a')) return;
  closeAccountMenus();
}

export async function renameUser(input: HTMLInputElement): Promise<void> {
  const user = session.currentUser;
  if (!user) return;
  const name = input.value.trim().slice(0, USER_NAME_MAX);
  if (!name) {
    input.value = user.name;
    return;
  }
  const result = await backendClient?.from('profiles').update({ name }).eq('id', user.id);
  if (!result || result.error) {
    setMsg('#lobbyMsg', 'Nom non enregistré : ' + (result?.error?.message ?? 'pas de connexion au serveur'), true);
    input.value = user.name;
    return;
  }
  user.name = name;
  renderAccount();
  if (!queryElement('#lobbyScreen')?.hidden) setMsg('#lobbyMsg', 'Ton nom est enregistré.');
}

export async function signOut(): Promise<void> {
  try {
    const result = await backendClient?.auth.signOut();
    // A server that cannot be reached still must not leave this browser signed in.
    if (result?.error) await backendClient?.auth.signOut({ scope: 'local' });
  } finally {
    navigateHome();
  }
}

export function bindAccountMenus(): void {
  document.addEventListener('click', onDocumentClick);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') closeAccountMenus();
  });
  for (const input of document.querySelectorAll<HTMLInputElement>('.meName')) {
    input.addEventListener('change', () => void renameUser(input));
  }
  for (const button of document.querySelectorAll<HTMLElement>('.signOutBtn')) {
    button.addEventListener('click', () => void signOut());
  }
}
