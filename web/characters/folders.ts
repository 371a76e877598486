// Folders of the reserve: membership, the search, their open state kept per browser, and the
// game master's folder actions.
import type { RosterFolder } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import type { ReadonlyToken } from '../core/helpers';
import { state, type TableState } from '../core/state';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { sheetSubtitle } from './sheets';
import { changeToken } from './tokenChange';

export const FOLDER_NAME_MAX = 40;
export const FOLDER_STORAGE_PREFIX = 'tb-fold-';
export const NEW_FOLDER_NAME = 'Nouveau dossier';
const EMPTY_FOLDER_NAME = 'Dossier';

/** What the reserve shows now; never saved. */
export const rosterView: { search: string; renamingFolderId: string | null } = { search: '', renamingFolderId: null };

export function getFolders(): readonly DeepReadonly<RosterFolder>[] {
  return Array.isArray(state.folders) ? state.folders : [];
}

/** The folders of a table being changed, made on first use. */
function foldersOf(table: TableState): RosterFolder[] {
  if (!Array.isArray(table.folders)) table.folders = [];
  return table.folders;
}

export function folderOf(token: ReadonlyToken): DeepReadonly<RosterFolder> | undefined {
  return token.folder ? getFolders().find((f) => f.id === token.folder) : undefined;
}

export function matchesRosterSearch(token: ReadonlyToken): boolean {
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
  rosterView.renamingFolderId = folder.id;
  changeTable({ settings: true }, (table) => void foldersOf(table).push(folder));
  return folder;
}

/** Ends the renaming of that folder with the typed name; nothing once the renaming has ended. */
export function renameFolder(folderId: string, text: string): void {
  if (rosterView.renamingFolderId !== folderId) return;
  rosterView.renamingFolderId = null;
  // Even a folder gone meanwhile is drawn again: the name field goes.
  changeTable({ settings: true }, (table) => {
    const folder = foldersOf(table).find((f) => f.id === folderId);
    if (folder) folder.name = cleanFolderName(text);
  });
}

/** Its characters stay in the reserve, loose. */
export function deleteFolder(folderId: string): void {
  if (!getFolders().some((f) => f.id === folderId)) return;
  if (rosterView.renamingFolderId === folderId) rosterView.renamingFolderId = null;
  const members = (state.roster ?? []).filter((t) => t.folder === folderId).map((t) => t.id);
  changeTable({ settings: true, tokens: members }, (table) => {
    const folders = foldersOf(table);
    folders.splice(
      folders.findIndex((f) => f.id === folderId),
      1,
    );
    for (const t of table.roster ?? []) if (t.folder === folderId) delete t.folder;
  });
}

/** A reserve token dropped on a folder, or on the loose list (no folder id). */
export function moveToFolder(token: ReadonlyToken, folderId: string | null): void {
  const into = folderId && getFolders().some((f) => f.id === folderId) ? folderId : null;
  if (into) storeFolderOpen(into, true);
  changeToken(token.id, {}, (t) => {
    if (into) t.folder = into;
    else delete t.folder;
  });
}
