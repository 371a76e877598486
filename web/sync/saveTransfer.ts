// Taking the whole table out as one file, with its pictures and sounds, and putting a file back.
import { escapeHtml, getRoster, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { state, ui } from '../core/state';
import { applySnapshot, resetUndoHistory } from '../core/undo';
import { imageStore } from '../maps/imageStore';
import type { Raw } from '../model/repair';
import { serializeState } from '../model/serialize';
import { uploadInlinePortraits } from './assetStore';
import { backendClient } from './backend';
import { backups, renderBackups, setBackupMessage } from './backupsPanel';
import {
  assetKeysOf,
  downloadedText,
  LOCAL_SAVE_NAME,
  portraitHolders,
  readSaveText,
  SAVE_FILE_VERSION,
  SAVE_FORMAT,
  saveFileName,
  type SaveFile,
  type SaveJournalEntry,
} from './saveFile';
import { VERSION_RECORD_PREFIX } from './versionStore';
import { keepBeforeReplacing, refreshVersionList } from './versions';
import { readDataUrl } from '../core/files';
import { LIBRARY_KEY } from '../common/assetKeys';
import { failureText, unreadableFileText } from '../common/errorTexts';

/** The download's object address is freed this long after the click. */
const DOWNLOAD_URL_LIFE_MS = 5000;
const SAVE_FILE_EXPECTED = 'le fichier .json exporté depuis « Sauvegardes »';
const PORTRAIT_FIELDS = ['img', 'imgSrc'] as const;


/** A data URL of a stored value: as it is, fetched from its address, or read from a binary; null when unreadable. */
export async function toDataUrl(value: unknown): Promise<string | null> {
  try {
    if (typeof value === 'string') {
      if (value.startsWith('data:')) return value;
      const response = await fetch(value);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return await readDataUrl(await response.blob());
    }
    if (value instanceof Blob) return await readDataUrl(value);
    return null;
  } catch (error) {
    console.warn('file not read for the save file', error);
    return null;
  }
}

async function campaignName(campaign: string): Promise<string> {
  const { data } = await backendClient!.from('campaigns').select('name').eq('id', campaign).maybeSingle();
  const name = (data as { name?: unknown } | null)?.name;
  return typeof name === 'string' && name ? name : LOCAL_SAVE_NAME;
}

async function campaignJournal(campaign: string): Promise<SaveJournalEntry[]> {
  const { data, error } = await backendClient!
    .from('journal')
    .select('title,body,visibility,created_at,updated_at')
    .eq('campaign', campaign)
    .order('created_at', { ascending: true });
  if (error) throw new Error(error.message);
  return (data ?? []) as SaveJournalEntry[];
}

/** Offers the text as a JSON file; the object address is freed `lifeMs` after the click. */
export function download(text: string, fileName: string, lifeMs = DOWNLOAD_URL_LIFE_MS): number {
  const blob = new Blob([text], { type: 'application/json' });
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), lifeMs);
  return blob.size;
}

export async function exportSaveFile(): Promise<void> {
  const button = queryElement<HTMLButtonElement>('#bkExport');
  if (button) button.disabled = true;
  setBackupMessage('Préparation du fichier : récupération des cartes, portraits et sons…');
  try {
    const table = JSON.parse(serializeState(state, ui.view)) as Raw;
    const assets: Record<string, string> = {};
    for (const key of assetKeysOf(table)) {
      const data = await toDataUrl(await imageStore.get(key));
      if (data) assets[key] = data;
    }
    for (const token of portraitHolders(table)) {
      for (const field of PORTRAIT_FIELDS) {
        const value = token[field];
        if (typeof value !== 'string' || !value || value.startsWith('data:')) continue;
        const data = await toDataUrl(value);
        if (data) token[field] = data;
      }
    }
    const campaign = backendClient ? (session.currentCampaign?.id ?? null) : null;
    const now = new Date();
    const name = campaign !== null ? await campaignName(campaign) : LOCAL_SAVE_NAME;
    const file: SaveFile = { format: SAVE_FORMAT, version: SAVE_FILE_VERSION, exportedAt: now.toISOString(), name, state: table, assets };
    if (campaign !== null) file.journal = await campaignJournal(campaign);
    const size = download(JSON.stringify(file), saveFileName(name, now));
    setBackupMessage(downloadedText(size));
  } catch (error) {
    console.error(error);
    setBackupMessage(`L’export a échoué : ${failureText(error)}`, true);
  } finally {
    if (button) button.disabled = false;
    const shown = queryElement<HTMLButtonElement>('#bkExport');
    if (shown) shown.disabled = false;
  }
}

/** The file input's change: a good file waits for "Remplacer". */
export async function readSaveFile(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  try {
    backups.pending = readSaveText(await file.text());
    renderBackups();
    setBackupMessage('');
  } catch (error) {
    setBackupMessage(`Fichier illisible : ${unreadableFileText(error, SAVE_FILE_EXPECTED)}`, true);
  }
}

export function cancelImport(): void {
  backups.pending = null;
  renderBackups();
}

async function importJournal(campaign: string, entries: SaveJournalEntry[]): Promise<void> {
  for (const entry of entries) {
    const { error } = await backendClient!.from('journal').insert({ campaign, title: entry.title, body: entry.body, visibility: entry.visibility });
    if (error) throw error;
  }
  if (entries.length === 0) return;
  routines.broadcast('journal', {});
  // The sender hears no echo of its own broadcast: its list is reloaded here.
  await routines.refreshJournal();
}

/** Online, portraits a file carries inline go to the bucket, one token after another. */
async function uploadTokenPortraits(): Promise<void> {
  if (!NET.on) return;
  const otherScenes = (state.scenes ?? []).filter((scene) => scene.id !== state.scene).flatMap((scene) => scene.tokens ?? []);
  for (const token of [...state.tokens, ...getRoster(), ...otherScenes]) await uploadInlinePortraits(token);
}

export async function importSaveFile(): Promise<void> {
  const file = backups.pending;
  if (!file) return;
  backups.pending = null;
  renderBackups();
  setBackupMessage('Import en cours : envoi des cartes, portraits et sons…');
  try {
    if (!(await keepBeforeReplacing('Avant import'))) {
      setBackupMessage('Import annulé : la partie actuelle est restée en place.');
      return;
    }
    for (const [key, data] of Object.entries(file.assets)) {
      // The browser's own versions and personal library share the store: a file never writes over them.
      if (key.startsWith(VERSION_RECORD_PREFIX) || key === LIBRARY_KEY) continue;
      await imageStore.put(key, data);
    }
    applySnapshot(file.state);
    resetUndoHistory();
    await uploadTokenPortraits();
    const campaign = backendClient ? (session.currentCampaign?.id ?? null) : null;
    if (campaign !== null && file.journal) await importJournal(campaign, file.journal);
    await refreshVersionList();
    setBackupMessage(`Sauvegarde « ${file.name} » importée.`);
    routines.showSystemLine(`La sauvegarde <b>${escapeHtml(file.name)}</b> a été importée.`);
  } catch (error) {
    console.error(error);
    setBackupMessage(`L’import a échoué : ${failureText(error)}`, true);
  }
}
