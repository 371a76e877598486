// Where earlier states of the table are kept: in this browser for local play (a list in local
// storage, the tables in the browser's database), in the campaign's backups online.
import type { SupabaseClient } from '@supabase/supabase-js';
import { localImageStore } from '../maps/imageStore';
import { isRecord } from '../model/repair';
import { assetKeysOf } from './saveFile';

export const KEEP_LOCAL = 15;
export const KEEP_ONLINE = 30;
export const BACKUPS_KEY = 'tb-backups';
export const VERSION_RECORD_PREFIX = 'bk:';
const BACKUPS_TABLE = 'campaign_backups';
/** The backend's code for a row its rules refuse. */
const RIGHTS_REFUSED = '42501';

export interface VersionEntry {
  /** Local: the creation time in ms; online: the row's increasing id. */
  id: number;
  label: string;
  /** Creation time in ms. */
  t: number;
}

/** Stored, refused because the backend lacks the backups table, or failed otherwise. */
export type StoreOutcome = 'stored' | 'no-table' | 'failed';

/**
 * The files each local version refers to, by version id. Removing a map asks synchronously
 * whether a version still needs its file, so the keys are kept here rather than read again.
 */
const localVersionKeys = new Map<number, Set<string>>();

function keysOfText(text: string): Set<string> {
  try {
    const table: unknown = JSON.parse(text);
    return new Set(isRecord(table) ? assetKeysOf(table) : []);
  } catch {
    return new Set();
  }
}

/** Whether a local version still refers to the file under key. */
export function isKeyInLocalVersion(key: string): boolean {
  for (const keys of localVersionKeys.values()) if (keys.has(key)) return true;
  return false;
}

function isEntry(value: unknown): value is VersionEntry {
  return isRecord(value) && Number.isFinite(value.id) && Number.isFinite(value.t) && (value.label === undefined || typeof value.label === 'string');
}

/** The local list, newest first; an unreadable one counts as empty. */
export function readLocalVersions(): VersionEntry[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(BACKUPS_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch {
    return [];
  }
}

/** Reads the files of every local version once, so that the question above can be answered at once. */
export async function loadLocalVersionKeys(): Promise<void> {
  for (const entry of readLocalVersions()) {
    if (localVersionKeys.has(entry.id)) continue;
    const text = await localImageStore.get(VERSION_RECORD_PREFIX + entry.id);
    if (typeof text === 'string') localVersionKeys.set(entry.id, keysOfText(text));
  }
}

export async function storeLocalVersion(text: string, label: string, now: number = Date.now()): Promise<boolean> {
  const list = readLocalVersions();
  // Two versions in one millisecond (a manual one, then the one before an import) keep both.
  const id = Math.max(now, (list[0]?.id ?? 0) + 1);
  if (!(await localImageStore.put(VERSION_RECORD_PREFIX + id, text))) return false;
  localVersionKeys.set(id, keysOfText(text));
  list.unshift({ id, label, t: id });
  for (const dropped of list.splice(KEEP_LOCAL)) {
    localVersionKeys.delete(dropped.id);
    void localImageStore.del(VERSION_RECORD_PREFIX + dropped.id);
  }
  try {
    localStorage.setItem(BACKUPS_KEY, JSON.stringify(list));
  } catch {
    // The version is stored; only its listing is lost until the next version is written.
  }
  return true;
}

export async function readLocalVersion(id: number): Promise<unknown> {
  const text = await localImageStore.get(VERSION_RECORD_PREFIX + id);
  if (typeof text !== 'string') return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** Stores a version of the campaign, then drops its rows older than the newest KEEP_ONLINE. */
export async function storeOnlineVersion(client: SupabaseClient, campaign: string, text: string, label: string): Promise<StoreOutcome> {
  const { error } = await client.from(BACKUPS_TABLE).insert({ campaign, state: JSON.parse(text), label });
  // A refused write names the table too: only a table that is missing asks for the migration.
  if (error) return error.message.includes(BACKUPS_TABLE) && error.code !== RIGHTS_REFUSED ? 'no-table' : 'failed';
  const { data } = await client
    .from(BACKUPS_TABLE)
    .select('id')
    .eq('campaign', campaign)
    .order('id', { ascending: false })
    .range(KEEP_ONLINE - 1, KEEP_ONLINE - 1);
  const oldestKept = (data as { id: number }[] | null)?.[0]?.id;
  if (oldestKept !== undefined) await client.from(BACKUPS_TABLE).delete().eq('campaign', campaign).lt('id', oldestKept);
  return 'stored';
}

export async function readOnlineVersions(client: SupabaseClient, campaign: string): Promise<VersionEntry[]> {
  const { data, error } = await client
    .from(BACKUPS_TABLE)
    .select('id,label,created_at')
    .eq('campaign', campaign)
    .order('id', { ascending: false })
    .limit(KEEP_ONLINE);
  if (error || !Array.isArray(data)) return [];
  return (data as { id: number; label: string | null; created_at: string }[]).map((row) => ({
    id: row.id,
    label: row.label ?? '',
    t: new Date(row.created_at).getTime(),
  }));
}

export async function readOnlineVersion(client: SupabaseClient, campaign: string, id: number): Promise<unknown> {
  const { data, error } = await client.from(BACKUPS_TABLE).select('state').eq('campaign', campaign).eq('id', id).maybeSingle();
  return error ? null : ((data as { state?: unknown } | null)?.state ?? null);
}
