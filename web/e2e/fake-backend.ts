// A stand-in for the backend client, installed in the page before its scripts run through the
// page's test seam. Each test sets whether a session exists and how long each answer takes.
import type { BrowserContext } from 'playwright-core';

export interface FakeBackendOptions {
  /** The stored sign-in session's user, or null for none. */
  user?: { id: string; email?: string } | null;
  sessionDelayMs?: number;
  /** Make reading the session fail with this message. */
  sessionError?: string;
  profileName?: string | null;
  profileDelayMs?: number;
}

declare global {
  interface Window {
    __tbTest?: { backend?: unknown; state?: unknown; calls?: string[]; profileAnsweredAt?: number };
  }
}

export async function installFakeBackend(context: BrowserContext, options: FakeBackendOptions = {}): Promise<void> {
  await context.addInitScript((o: FakeBackendOptions) => {
    const calls: string[] = [];
    const later = <T>(ms: number, value: T) => new Promise<T>((done) => setTimeout(() => done(value), ms));
    window.__tbTest = {
      calls,
      backend: {
        auth: {
          getSession() {
            calls.push('getSession');
            if (o.sessionError) return later(o.sessionDelayMs ?? 0, null).then(() => Promise.reject(new Error(o.sessionError)));
            return later(o.sessionDelayMs ?? 0, { data: { session: o.user ? { user: o.user } : null }, error: null });
          },
        },
        from(table: string) {
          calls.push(`from ${table}`);
          const query = {
            select: () => query,
            eq: () => query,
            order: () => query,
            limit: () => later(0, { data: [], error: null }),
            then: (done: (result: unknown) => void) => done({ data: [], error: null }),
            // A campaign row names its game master, the signed-in user: the table opens for him.
            maybeSingle: () =>
              table === 'campaigns'
                ? later(0, { data: o.user ? { id: 'camp-1', name: 'La Crypte', gm: o.user.id, state: null } : null, error: null })
                : later(o.profileDelayMs ?? 0, { data: o.profileName ? { name: o.profileName } : null, error: null }).then((answer) => {
                    window.__tbTest!.profileAnsweredAt = performance.now();
                    return answer;
                  }),
            upsert: () => Promise.resolve({ error: null }),
            update: () => ({ eq: () => Promise.resolve({ error: null }) }),
          };
          return query;
        },
        // A channel that joins nobody: the table opens alone.
        channel() {
          const channel = { on: () => channel, subscribe: () => channel, send: async () => 'ok', track: async () => 'ok', presenceState: () => ({}) };
          return channel;
        },
      },
    };
  }, options);
}
