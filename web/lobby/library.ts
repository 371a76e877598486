// The personal library's storage: a backend table of the signed-in user at an online table, one
// list in this browser's file database at a local one.
import { session } from '../core/session';
import { showToast } from '../core/toast';
import { imageStore } from '../maps/imageStore';
import { LIBRARY_KEY, makeId } from '../common/assetKeys';
import { backendClient } from '../sync/backend';
import type { LibraryEntry } from '../model/library';

const MISSING_TABLE = /relation|does not exist|schema cache/i;

export const libraryState: { list: LibraryEntry[] | null; err: string } = { list: null, err: '' };

/** Online: a campaign is open and a user signed in. */
export function libraryOnline(): boolean {
  return session.role !== 'local' && !!session.currentCampaign && !!session.currentUser && !!backendClient;
}

async function readLocalList(): Promise<LibraryEntry[]> {
  try {
    const value = await imageStore.get(LIBRARY_KEY);
    return Array.isArray(value) ? (value as LibraryEntry[]) : [];
  } catch {
    return [];
  }
}

export async function loadLibrary(): Promise<void> {
  libraryState.err = '';
  if (!libraryOnline()) {
    libraryState.list = await readLocalList();
    return;
  }
  const { data, error } = await backendClient!.from('library').select('id,kind,name,data,created_at').order('created_at', { ascending: false });
  if (error) {
    libraryState.list = [];
    libraryState.err = MISSING_TABLE.test(error.message) ? 'missing' : error.message;
    return;
  }
  libraryState.list = (data ?? []) as LibraryEntry[];
}

export async function saveToLibrary(kind: LibraryEntry['kind'], name: string, data: LibraryEntry['data']): Promise<boolean> {
  if (libraryOnline()) {
    const { error } = await backendClient!.from('library').insert({ kind, name, data });
    if (error) {
      showToast(
        MISSING_TABLE.test(error.message)
          ? 'Bibliothèque pas encore activée (mise à jour n°5 de Supabase)'
          : 'Enregistrement impossible : ' + error.message,
      );
      return false;
    }
    return true;
  }
  await loadLibrary();
  const entry: LibraryEntry = { id: makeId('lib'), kind, name, data, created_at: new Date().toISOString() };
  const list = [entry, ...(libraryState.list ?? [])];
  if (!(await imageStore.put(LIBRARY_KEY, list))) {
    showToast('Enregistrement impossible : stockage du navigateur refusé');
    return false;
  }
  libraryState.list = list;
  return true;
}

export async function removeFromLibrary(id: string): Promise<void> {
  if (libraryOnline()) {
    const { error } = await backendClient!.from('library').delete().eq('id', id);
    if (error) showToast('Retrait impossible : ' + error.message);
    return;
  }
  const list = (await readLocalList()).filter((entry) => String(entry.id) !== id);
  await imageStore.put(LIBRARY_KEY, list);
  libraryState.list = list;
}
