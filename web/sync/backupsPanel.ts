// The "Sauvegardes" section of the settings: the save file's buttons, a file waiting to replace
// the table, the message line and the list of versions.
import { escapeHtml, queryElement } from '../core/helpers';
import { session } from '../core/session';
import { formatBackupDate, type SaveFile } from './saveFile';
import type { VersionEntry } from './versionStore';

/** A restore button waits this long for its confirming click. */
export const RESTORE_ARM_MS = 3000;
const DEFAULT_LABEL = 'Version';

export const backups: {
  /** The serialized table at the last version, or at table entry; null before a table opened. */
  last: string | null;
  /** The versions listed; null while they load. */
  list: VersionEntry[] | null;
  /** A read file waiting for "Remplacer". */
  pending: SaveFile | null;
  /** The restore button awaiting its confirming click. */
  arm: { id: number; t: number } | null;
  /** The message line, kept across redraws. */
  message: { text: string; isError: boolean };
} = { last: null, list: null, pending: null, arm: null, message: { text: '', isError: false } };

function isShown(): boolean {
  const panel = queryElement('#backupPanel');
  return !!panel && !panel.hidden;
}

export function setBackupMessage(text: string, isError = false): void {
  backups.message = { text, isError };
  const line = queryElement('#bkMsg');
  if (!line) return;
  line.textContent = text;
  line.classList.toggle('err', isError);
}

export function isArmed(id: number, now: number = Date.now()): boolean {
  return backups.arm?.id === id && now - backups.arm.t < RESTORE_ARM_MS;
}

/** A file that does not say when it was exported (an older or a hand-made one) says so. */
export function exportedText(file: SaveFile): string {
  const date = formatBackupDate(file.exportedAt);
  return date ? `Exportée le ${escapeHtml(date)}.` : 'Date d’export inconnue.';
}

function pendingHtml(file: SaveFile): string {
  return `<div class="bkpending">
    <p>Remplacer la partie par « ${escapeHtml(file.name)} » ?</p>
    <p>${exportedText(file)} Une version de la partie actuelle sera gardée.</p>
    <div class="bkbtns"><button type="button" id="bkImportYes">Remplacer</button><button type="button" id="bkImportNo">Annuler</button></div>
  </div>`;
}

function listHtml(list: VersionEntry[] | null): string {
  if (list === null) return '<li>Chargement…</li>';
  if (list.length === 0) return '<li>Aucune version pour l’instant.</li>';
  return list
    .map(
      (entry) => `<li><span class="bklabel">${escapeHtml(entry.label || DEFAULT_LABEL)}</span>
        <span class="bkdate">${escapeHtml(formatBackupDate(entry.t))}</span>
        <button type="button" data-bk-restore="${entry.id}">${isArmed(entry.id) ? 'Confirmer ?' : 'Restaurer'}</button></li>`,
    )
    .join('');
}

/** Redraws the panel while it is shown. */
export function renderBackups(): void {
  const body = queryElement('#backupBody');
  if (!body || !isShown()) return;
  const online = session.currentCampaign !== null;
  body.innerHTML = `<h3>Fichier de sauvegarde</h3>
    <p class="legend">Toute la campagne dans un seul fichier : scènes, jetons, fiches, cartes, portraits, sons${online ? ' et journal' : ''}. Garde-le en lieu sûr.</p>
    <div class="bkbtns"><button type="button" id="bkExport">Exporter</button><button type="button" id="bkImport">Importer un fichier…</button></div>
    ${backups.pending ? pendingHtml(backups.pending) : ''}
    <p id="bkMsg" role="status"></p>
    <h3>Versions automatiques</h3>
    <p class="legend">Une version est gardée toutes les 10 minutes quand la partie change, et avant chaque import ou restauration.</p>
    <button type="button" id="bkNow">Créer une version maintenant</button>
    <ul id="bkList">${listHtml(backups.list)}</ul>`;
  setBackupMessage(backups.message.text, backups.message.isError);
}
