// The sign-in dialog over the landing page: its four modes, its submission and the sign-in
// providers that the backend has enabled.
import type { Provider } from '@supabase/supabase-js';
import { backendUrl, PUBLISHABLE_KEY } from '../core/config';
import { queryElement } from '../core/helpers';
import { JOIN_KEY } from '../core/router';
import { backendClient, REMEMBER_KEY } from '../sync/backend';
import { serverErrorText } from '../common/errorTexts';
import { landing } from './landing';
import { navigateHome, navigateQuery, setMsg } from './page';

export type AuthMode = 'in' | 'up' | 'forgot' | 'newpass';

export const OAUTH_CANDIDATES = ['discord'];
/** The backend refuses shorter passwords; the new-password form says so before asking. */
export const PASSWORD_MIN = 6;
const NEWPASS_REDIRECT_MS = 900;

export const authForm: { mode: AuthMode; oauthProviders: string[] } = { mode: 'in', oauthProviders: [] };

const GO_LABELS: Record<AuthMode, string> = {
  up: 'Créer mon compte',
  forgot: 'Envoyer le lien',
  newpass: 'Enregistrer le mot de passe',
  in: 'Se connecter',
};

function hide(selector: string, hidden: boolean): void {
  const el = queryElement(selector);
  if (el) el.hidden = hidden;
}

function inputValue(selector: string): string {
  return queryElement<HTMLInputElement>(selector)?.value ?? '';
}

export function setAuthMode(mode: AuthMode): void {
  authForm.mode = mode;
  for (const button of document.querySelectorAll<HTMLElement>('[data-auth]')) {
    button.setAttribute('aria-pressed', String(button.dataset.auth === mode));
  }
  const reset = mode === 'forgot' || mode === 'newpass';
  hide('#authModal .gtabs', reset);
  hide('#nameField', mode !== 'up');
  hide('#emailField', mode === 'newpass');
  hide('#passField', mode === 'forgot');
  hide('#rememberRow', reset);
  hide('#forgotBtn', mode !== 'in');
  hide('#backToLogin', mode !== 'forgot');
  hide('#oauthBox', reset || authForm.oauthProviders.length === 0);
  const label = queryElement('#passLbl');
  if (label) label.textContent = mode === 'newpass' ? 'Nouveau mot de passe' : 'Mot de passe';
  const go = queryElement('#authGo');
  if (go) go.textContent = GO_LABELS[mode];
  queryElement('#authPass')?.setAttribute('autocomplete', mode === 'up' || mode === 'newpass' ? 'new-password' : 'current-password');
  setMsg('#authMsg', '');
}

export function openAuthModal(mode: string = 'in', message?: string): void {
  hide('#authModal', false);
  const known = (['in', 'up', 'forgot', 'newpass'] as const).find((m) => m === mode) ?? 'in';
  setAuthMode(known);
  if (message) setMsg('#authMsg', message);
  const target = known === 'up' ? '#authName' : known === 'newpass' ? '#authPass' : '#authEmail';
  setTimeout(() => queryElement(target)?.focus(), 60);
}

export function closeAuthModal(): void {
  hide('#authModal', true);
}

export function showSignIn(message?: string): void {
  landing();
  setAuthMode('in');
  if (message) openAuthModal('in', message);
}

function writeRemember(): void {
  const ticked = queryElement<HTMLInputElement>('#authRemember')?.checked ?? true;
  try {
    localStorage.setItem(REMEMBER_KEY, ticked ? '1' : '0');
  } catch {
    // Without storage the session follows the client's default place.
  }
}

function pageAddress(): string {
  return window.location.origin + window.location.pathname;
}

/** One submission in the current mode; a refusal of the backend is thrown for the message line. */
async function runAuth(email: string, password: string, name: string): Promise<void> {
  const client = backendClient;
  if (!client) throw new Error('Le mode en ligne n’est pas configuré');
  const mode = authForm.mode;
  if (mode === 'forgot') {
    if (!email) return setMsg('#authMsg', 'Indique ton adresse e-mail.', true);
    const { error } = await client.auth.resetPasswordForEmail(email, { redirectTo: pageAddress() + '?reset=1' });
    if (error) throw error;
    return setMsg(
      '#authMsg',
      'Si un compte existe avec cette adresse, un e-mail vient de partir. Ouvre le lien qu’il contient (pense à regarder dans les indésirables).',
    );
  }
  if (mode === 'newpass') {
    if (password.length < PASSWORD_MIN) return setMsg('#authMsg', 'Le mot de passe doit faire au moins 6 caractères.', true);
    const { error } = await client.auth.updateUser({ password });
    if (error) throw error;
    setMsg('#authMsg', 'Mot de passe changé. Ouverture de ton espace…');
    setTimeout(() => navigateHome('#campagnes'), NEWPASS_REDIRECT_MS);
    return;
  }
  if (mode === 'up') {
    if (!name) return setMsg('#authMsg', 'Choisis le nom que les autres joueurs verront.', true);
    const { data, error } = await client.auth.signUp({ email, password, options: { data: { name } } });
    if (error) throw error;
    if (!data.session) {
      setAuthMode('in');
      return setMsg('#authMsg', 'Compte créé. Ouvre le mail de confirmation, puis reviens te connecter.');
    }
  } else {
    const { error } = await client.auth.signInWithPassword({ email, password });
    if (error) throw error;
  }
  window.location.reload();
}

export async function submitAuthForm(event?: Event): Promise<void> {
  event?.preventDefault();
  const email = inputValue('#authEmail').trim();
  const password = inputValue('#authPass');
  const name = inputValue('#authName').trim();
  const go = queryElement<HTMLButtonElement>('#authGo');
  if (go) go.disabled = true;
  setMsg('#authMsg', authForm.mode === 'up' ? 'Création du compte…' : 'Connexion…');
  writeRemember();
  try {
    await runAuth(email, password, name);
  } catch (error) {
    setMsg('#authMsg', serverErrorText(error), true);
  } finally {
    if (go) go.disabled = false;
  }
}

export async function loadOAuthProviders(): Promise<void> {
  if (!backendClient) return;
  try {
    const answer = await fetch(backendUrl() + '/auth/v1/settings', { headers: { apikey: PUBLISHABLE_KEY } });
    const settings = (await answer.json()) as { external?: Record<string, unknown> };
    const external = settings.external ?? {};
    authForm.oauthProviders = OAUTH_CANDIDATES.filter((id) => external[id] === true);
  } catch {
    // No readable settings: no provider buttons.
    return;
  }
  for (const button of document.querySelectorAll<HTMLElement>('[data-oauth]')) {
    button.hidden = !authForm.oauthProviders.includes(button.dataset.oauth ?? '');
  }
  hide('#oauthBox', authForm.oauthProviders.length === 0 || authForm.mode === 'forgot' || authForm.mode === 'newpass');
}

/** Where a provider sends the user back: this page, carrying a pending invitation. */
export function providerRedirect(pendingJoin: string | null): string {
  return pageAddress() + (pendingJoin ? '?join=' + encodeURIComponent(pendingJoin) : '');
}

async function signInWithProvider(provider: string): Promise<void> {
  writeRemember();
  let pending: string | null = null;
  try {
    pending = sessionStorage.getItem(JOIN_KEY);
  } catch {
    pending = null;
  }
  const result = await backendClient?.auth.signInWithOAuth({
    provider: provider as Provider,
    options: { redirectTo: providerRedirect(pending) },
  });
  if (result?.error) setMsg('#authMsg', 'Connexion impossible : ' + result.error.message, true);
}

export function bindAuthForm(): void {
  queryElement('#authForm')?.addEventListener('submit', (event) => void submitAuthForm(event));
  for (const button of document.querySelectorAll<HTMLElement>('[data-auth]')) {
    button.addEventListener('click', () => setAuthMode(button.dataset.auth as AuthMode));
  }
  queryElement('#forgotBtn')?.addEventListener('click', () => {
    setAuthMode('forgot');
    setMsg('#authMsg', 'Indique l’adresse de ton compte : tu recevras un lien pour choisir un nouveau mot de passe.');
    queryElement('#authEmail')?.focus();
  });
  queryElement('#backToLogin')?.addEventListener('click', () => setAuthMode('in'));
  for (const button of document.querySelectorAll<HTMLElement>('[data-oauth]')) {
    button.addEventListener('click', () => void signInWithProvider(button.dataset.oauth ?? ''));
  }
  queryElement('#localBtn')?.addEventListener('click', () => navigateQuery('?local=1'));
  queryElement('#authClose')?.addEventListener('click', closeAuthModal);
  const modal = queryElement('#authModal');
  modal?.addEventListener('click', (event) => {
    if (event.target === modal) closeAuthModal();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && modal && !modal.hidden) closeAuthModal();
  });
}
