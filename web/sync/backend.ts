// The one client of the hosted backend, created before the router runs; null when the page
// has no backend configured, in which case only local play is offered.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { backendUrl, PUBLISHABLE_KEY } from '../core/config';
import { testSeam } from '../core/test-seam';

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

export function createBackendClient(): SupabaseClient | null {
  if (testSeam?.backend) {
    backendClient = testSeam.backend as SupabaseClient;
    return backendClient;
  }
  const url = backendUrl();
  backendClient =
    url && PUBLISHABLE_KEY
      ? createClient(url, PUBLISHABLE_KEY, {
          auth: { persistSession: true, autoRefreshToken: true, storage: sessionStore },
        })
      : null;
  return backendClient;
}
