import { createClient, type Session, type SupabaseClient } from '@supabase/supabase-js';
import { inject } from 'vitest';
import WebSocket from 'ws';

export const KEY = 'sb_publishable_tessarine_local';
export const url = () => inject('backendUrl');

let counter = 0;

// A client of the shared test server, or of the server at `base`.
export function newClient(base = url()): SupabaseClient {
  return createClient(base, KEY, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    // Node 20 has no WebSocket of its own.
    realtime: { transport: WebSocket as never },
  });
}

export interface User {
  client: SupabaseClient;
  id: string;
  email: string;
  token: string;
  /** The signed-in session as the client stores it, for a page to start signed in. */
  session: Session;
}

export async function newUser(name = 'Joueur', base = url()): Promise<User> {
  const client = newClient(base);
  const email = `u${Date.now()}-${process.pid}-${++counter}@example.test`;
  const { data, error } = await client.auth.signUp({ email, password: 'secret12', options: { data: { name } } });
  if (error || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  await client.realtime.setAuth(data.session.access_token);
  return { client, id: data.user!.id, email, token: data.session.access_token, session: data.session };
}

export interface Table {
  gm: User;
  player: User;
  outsider: User;
  anon: SupabaseClient;
  campaign: string;
  invite: string;
}

// A campaign with its game master, one player who joined by invitation, a signed-in outsider and anon.
export async function newTable(): Promise<Table> {
  const [gm, player, outsider] = await Promise.all([newUser('Maître'), newUser('Aldric'), newUser('Intrus')]);
  const { data, error } = await gm.client.from('campaigns').insert({ name: 'Essai', state: { theme: 'nuit' } }).select().single();
  if (error) throw new Error(error.message);
  const joined = await player.client.rpc('join_campaign', { code: data.invite.toUpperCase() });
  if (joined.data !== data.id) throw new Error('join failed');
  return { gm, player, outsider, anon: newClient(), campaign: data.id, invite: data.invite };
}

export function waitFor<T>(probe: () => T | undefined, ms = 3000): Promise<T> {
  const start = Date.now();
  return new Promise((resolve, reject) => {
    const tick = () => {
      const v = probe();
      if (v !== undefined) return resolve(v);
      if (Date.now() - start > ms) return reject(new Error('timed out waiting'));
      setTimeout(tick, 20);
    };
    tick();
  });
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
