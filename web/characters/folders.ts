// Folders of the reserve: membership, the search, their open state kept per browser, and the
// game master's folder actions.
import type { Token } from './types';
import type { RosterFolder } from '../model/campaign';
import { state } from '../core/state';
import { commitChange } from '../core/table-changes';
import { makeId } from '../common/assetKeys';
import { sheetSubtitle } from './sheets';

export const FOLDER_NAME_MAX = 40;
export const FOLDER_STORAGE_PREFIX = 'tb-fold-';
export const NEW_FOLDER_NAME = 'Nouveau dossier';
const EMPTY_FOLDER_NAME = 'Dossier';

/** What the reserve shows now; never saved. */
export const rosterView: { search: string; renamingFolderId: string | null } = { search: '', renamingFolderId: null };

export function getFolders(): RosterFolder[] {
  if (!Array.isArray(state.folders)) state.folders = [];
  return state.folders;
}

export function folderOf(token: Token): RosterFolder | undefined {
  return token.folder ? getFolders().find((f) => f.id === token.folder) : undefined;
}

export function matchesRosterSearch(token: Token): boolean {
  const q = rosterView.search;
  return !q || String(token.name ?? '').toLowerCase().includes(q) || sheetSubtitle(token).toLowerCase().includes(q);
}

/** Storage that fails reads as open. */
export function isFolderOpen(folderId: string): boolean {
  try {
    return localStorage.getItem(FOLDER_STORAGE_PREFIX + folderId) !== '0';
  } catch {
    return true;
  }
}

export function storeFolderOpen(folderId: string, open: boolean): void {
  try {
    localStorage.setItem(FOLDER_STORAGE_PREFIX + folderId, open ? '1' : '0');
  } catch {
    // The folder simply opens again at the next visit.
  }
}

export function setRosterSearch(text: string): void {
  rosterView.search = text.trim().toLowerCase();
}

/** A typed name, trimmed and cut; emptied, the folder keeps a name. */
export function cleanFolderName(text: string): string {
  return text.trim().slice(0, FOLDER_NAME_MAX) || EMPTY_FOLDER_NAME;
}

export function createFolder(): RosterFolder {
  const folder = { id: makeId('f'), name: NEW_FOLDER_NAME };
  getFolders().push(folder);
  rosterView.renamingFolderId = folder.id;
  commitChange({ side: true });
  return folder;
}

/** Ends the renaming of that folder with the typed name; nothing once the renaming has ended. */
export function renameFolder(folderId: string, text: string): void {
  if (rosterView.renamingFolderId !== folderId) return;
  rosterView.renamingFolderId = null;
  const folder = getFolders().find((f) => f.id === folderId);
  if (folder) folder.name = cleanFolderName(text);
  commitChange({ side: true });
}

/** Its characters stay in the reserve, loose. */
export function deleteFolder(folderId: string): void {
  const folders = getFolders();
  const at = folders.findIndex((f) => f.id === folderId);
  if (at < 0) return;
  folders.splice(at, 1);
  for (const t of state.roster ?? []) if (t.folder === folderId) delete t.folder;
  if (rosterView.renamingFolderId === folderId) rosterView.renamingFolderId = null;
  commitChange({ side: true });
}

/** A reserve token dropped on a folder, or on the loose list (no folder id). */
export function moveToFolder(token: Token, folderId: string | null): void {
  if (folderId && getFolders().some((f) => f.id === folderId)) {
    token.folder = folderId;
    storeFolderOpen(folderId, true);
  } else {
    delete token.folder;
  }
  commitChange({ side: true });
}
