// The signed-in user's profile: the name the other players see.
import { session } from '../core/session';
import { backendClient } from './backend';

const NAME_MAX = 30;

interface AuthUser {
  id: string;
  email?: string;
  user_metadata?: Record<string, unknown>;
}

function firstText(...values: unknown[]): string {
  for (const value of values) if (typeof value === 'string' && value.trim()) return value.trim();
  return '';
}

/** Reads the profile's name (or makes one from the account) and sets the current user. */
export async function loadProfile(user: AuthUser): Promise<void> {
  const client = backendClient;
  let row: { name?: unknown } | null = null;
  if (client) {
    const { data, error } = await client.from('profiles').select('name').eq('id', user.id).maybeSingle();
    if (!error) row = data as { name?: unknown } | null;
  }
  const meta = user.user_metadata ?? {};
  const claims = (meta.custom_claims ?? {}) as Record<string, unknown>;
  const name = (
    firstText(row?.name, meta.name, claims.global_name, meta.full_name, meta.user_name) ||
    (user.email ? user.email.split('@')[0] : 'joueur')
  ).slice(0, NAME_MAX);
  if (!row && client) void client.from('profiles').upsert({ id: user.id, name }).then(undefined, () => undefined);
  session.currentUser = { id: user.id, email: user.email ?? '', name };
}
