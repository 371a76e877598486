// The one client of the hosted backend, made by the router once the address needs it; null when
// the page has no backend configured (only local play is offered) or plays locally.
import type { SupabaseClient } from '@supabase/supabase-js';
import { backendUrl, PUBLISHABLE_KEY } from '../core/config';
import { testSeam } from '../core/test-seam';
import { reconnectDelay } from './link';

/** Local-storage key: "0" keeps the sign-in session for the browser session only. */
export const REMEMBER_KEY = 'tb-remember';

export let backendClient: SupabaseClient | null = null;

function pickStorage(): Storage | null {
  try {
    return localStorage.getItem(REMEMBER_KEY) === '0' ? sessionStorage : localStorage;
  } catch {
    return null;
  }
}

/** Keeps the sign-in session where "Rester connecté" asked; storage errors never escape. */
export const sessionStore = {
  getItem(key: string): string | null {
    try {
      return pickStorage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  },
  setItem(key: string, value: string): void {
    try {
      pickStorage()?.setItem(key, value);
    } catch {
      // A full or refused storage only loses the remembered session.
    }
  },
  removeItem(key: string): void {
    // Both, so that switching "Rester connecté" never leaves an old session behind.
    for (const store of [() => localStorage, () => sessionStorage]) {
      try {
        store().removeItem(key);
      } catch {
        // Nothing to remove from a refused storage.
      }
    }
  },
};

/**
 * The client library is fetched only here, as a file of its own: it weighs twice the rest of the
 * page, and a local table never talks to the backend.
 */
export async function createBackendClient(): Promise<SupabaseClient | null> {
  if (testSeam?.backend) {
    backendClient = testSeam.backend as SupabaseClient;
    return backendClient;
  }
  const url = backendUrl();
  if (!url || !PUBLISHABLE_KEY) return (backendClient = null);
  const { createClient } = await import('@supabase/supabase-js');
  backendClient = createClient(url, PUBLISHABLE_KEY, {
    auth: { persistSession: true, autoRefreshToken: true, storage: sessionStore },
    realtime: { reconnectAfterMs: reconnectDelay },
  });
  return backendClient;
}
