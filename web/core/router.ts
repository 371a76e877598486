// The start-up router: picks the first screen from the address and the stored sign-in session,
// and puts up the server-down bar when the backend does not answer in time.
import type { SupabaseClient } from '@supabase/supabase-js';
import { pageQuery, resetLink } from './address';
import { queryElement } from './helpers';
import { routines } from './routines';
import { session } from './session';
import { showNoticeBar } from './notice-bar';
import { endTableProgress, showTableProgress } from './table-progress';

/** How long the session and the profile may take before the backend counts as down. */
export const ROUTE_TIMEOUT_MS = 8000;
/** Session-storage key of an invitation kept while the user signs in or signs up. */
export const JOIN_KEY = 'tb-join';

const NOT_CONFIGURED_TEXT = 'Le mode en ligne n’est pas encore configuré sur ce site. Tu peux jouer en local.';
const RESET_EXPIRED_TEXT =
  'Ce lien de réinitialisation a expiré ou a déjà servi. Redemande-en un avec « Mot de passe oublié ? ».';
const JOIN_SIGN_IN_TEXT = 'Connecte-toi ou crée un compte pour rejoindre la partie.';
const SERVER_DOWN_TEXT =
  'Le serveur de Mirecrest ne répond pas pour l’instant : connexion et campagnes indisponibles.';

/** Settles like the promise, or rejects with "Le serveur ne répond pas" when the delay elapses first. */
export function withTimeout<T>(promise: PromiseLike<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Le serveur ne répond pas')), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

function storeJoin(code: string): void {
  try {
    sessionStorage.setItem(JOIN_KEY, code);
  } catch {
    // Without storage the invitation is only lost after signing in.
  }
}

function takeStoredJoin(): string | null {
  try {
    const code = sessionStorage.getItem(JOIN_KEY);
    sessionStorage.removeItem(JOIN_KEY);
    return code;
  } catch {
    return null;
  }
}

/** The landing page with only the local-play button left in the sign-in dialog. */
function showNotConfigured(): void {
  routines.showSignIn();
  routines.openAuthModal('in');
  for (const el of document.querySelectorAll<HTMLElement>('[data-open], #ljoin, #authForm, .gtabs')) el.hidden = true;
  const msg = queryElement('#authMsg');
  if (msg) msg.textContent = NOT_CONFIGURED_TEXT;
}

/** Makes the backend's client, or null when the page has none configured. */
export type BackendLoader = () => Promise<SupabaseClient | null>;

/** `loadClient` runs only when the address needs the backend, so a local table never fetches it. */
export async function routeStartup(loadClient: BackendLoader): Promise<void> {
  if (pageQuery.get('local') === '1') {
    await routines.startLocalMode();
    return;
  }
  let client: SupabaseClient | null;
  try {
    // A client library that cannot be fetched leaves the backend as unreachable as a silent one.
    // The screens' code comes alongside: every way on from here shows one of them.
    [client] = await withTimeout(Promise.all([loadClient(), routines.loadScreens()]), ROUTE_TIMEOUT_MS);
  } catch (error) {
    console.error(error);
    showServerDownBar();
    return;
  }
  if (!client) {
    showNotConfigured();
    return;
  }
  showTableProgress('session');
  const watchKey = pageQuery.get('voir');
  if (watchKey) {
    await routines.startSpectator(watchKey);
    return;
  }
  void (async () => routines.loadOAuthProviders())().catch((error: unknown) => console.error(error));

  let user: { id: string; email?: string } | undefined;
  try {
    const { data, error } = await withTimeout(client.auth.getSession(), ROUTE_TIMEOUT_MS);
    if (error) throw error;
    user = data.session?.user;
  } catch (error) {
    console.error(error);
    showServerDownBar();
    return;
  }

  if (resetLink) {
    if (user) {
      session.currentUser = { id: user.id, email: user.email ?? '', name: '' };
      routines.landing();
      routines.openAuthModal('newpass');
      history.replaceState(null, '', window.location.pathname);
    } else {
      routines.showSignIn(RESET_EXPIRED_TEXT);
    }
    return;
  }

  const join = pageQuery.get('join');
  if (!user) {
    if (join) {
      storeJoin(join);
      routines.showSignIn(JOIN_SIGN_IN_TEXT);
    } else {
      routines.showSignIn();
    }
    return;
  }

  try {
    await withTimeout(routines.loadProfile(user), ROUTE_TIMEOUT_MS);
  } catch (error) {
    console.error(error);
    session.currentUser ??= {
      id: user.id,
      email: user.email ?? '',
      name: user.email ? user.email.split('@')[0] : 'joueur',
    };
    showServerDownBar();
    return;
  }
  routines.renderAccount();

  const stored = takeStoredJoin();
  const pending = join || stored;
  if (pending) {
    await routines.joinByInvite(pending);
    return;
  }
  const campaignId = pageQuery.get('c');
  if (campaignId) {
    document.body.classList.add('intable');
    showTableProgress('table');
    await routines.openCampaign(campaignId);
    return;
  }
  routines.routeLobby();
}

/** The landing page under a bar saying the server does not answer; never more than one bar. */
export function showServerDownBar(): void {
  try {
    routines.landing();
  } catch (error) {
    console.error(error);
  }
  if (document.getElementById('downbar')) return;
  showNoticeBar({
    id: 'downbar',
    className: 'updbar downbar',
    role: 'alert',
    text: SERVER_DOWN_TEXT,
    actions: [
      { label: 'Réessayer', className: 'updgo', act: () => window.location.reload() },
      { label: 'Jouer en local', className: 'updgo ghost', act: () => window.location.assign(window.location.pathname + '?local=1') },
    ],
  });
}

/** Runs the router once; any failure along the way ends on the server-down bar. */
export function startRouter(loadClient: BackendLoader): void {
  routeStartup(loadClient)
    .catch((error: unknown) => {
      console.error(error);
      showServerDownBar();
    })
    // Wherever the start-up went, its progress screen goes with it.
    .finally(endTableProgress);
  window.addEventListener('hashchange', () => routines.routeLobby());
}
