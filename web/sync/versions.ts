// Going back to an earlier state of the table: versions made every 10 minutes when the table
// changed, by hand, and before every import or restoration.
import { askConfirm } from '../core/confirm';
import { queryElement } from '../core/helpers';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { showToast } from '../core/toast';
import { applySnapshot, resetUndoHistory, undoHistory } from '../core/undo';
import { isRecord } from '../model/repair';
import { serializeState } from '../model/serialize';
import { backendClient } from './backend';
import { backups, isArmed, renderBackups, RESTORE_ARM_MS, setBackupMessage } from './backupsPanel';
import { formatBackupDate } from './saveFile';
import {
  isKeyInLocalVersion,
  readLocalVersion,
  readLocalVersions,
  readOnlineVersion,
  readOnlineVersions,
  storeLocalVersion,
  storeOnlineVersion,
  type VersionEntry,
} from './versionStore';

export const VERSION_EVERY_MS = 600_000;
const MIGRATION_HINT = 'Les versions automatiques demandent le script supabase/migration-004.sql.';

function onlineCampaign(): string | null {
  return backendClient ? (session.currentCampaign?.id ?? null) : null;
}

/** Stores the table as a version; false when it could not be kept. Players keep none. */
export async function createVersion(label: string): Promise<boolean> {
  if (session.role === 'player' || session.spectator) return false;
  const text = serializeState(state, ui.view);
  const campaign = onlineCampaign();
  let stored = false;
  try {
    if (campaign !== null && backendClient) {
      const outcome = await storeOnlineVersion(backendClient, campaign, text, label);
      if (outcome === 'no-table') setBackupMessage(MIGRATION_HINT, true);
      stored = outcome === 'stored';
    } else {
      stored = await storeLocalVersion(text, label);
    }
  } catch (error) {
    console.error(error);
  }
  if (stored) backups.last = text;
  return stored;
}

export async function loadVersions(): Promise<VersionEntry[]> {
  const campaign = onlineCampaign();
  if (campaign !== null && backendClient) return readOnlineVersions(backendClient, campaign);
  return readLocalVersions();
}

export async function refreshVersionList(): Promise<void> {
  backups.list = await loadVersions().catch(() => []);
  renderBackups();
}

/**
 * Keeps the open table as a version before it is replaced. When that fails, the table would be
 * lost for good: the user is asked first.
 */
export async function keepBeforeReplacing(label: string): Promise<boolean> {
  if (await createVersion(label)) return true;
  return askConfirm({
    title: 'Aucune version de secours',
    text: 'La partie actuelle n’a pas pu être gardée en version. La remplacer quand même ?',
    ok: 'Remplacer',
  });
}

export async function restoreVersion(id: number): Promise<void> {
  setBackupMessage('Restauration…');
  const campaign = onlineCampaign();
  const table = await (campaign !== null && backendClient ? readOnlineVersion(backendClient, campaign, id) : readLocalVersion(id)).catch(() => null);
  if (!isRecord(table) || !Array.isArray(table.tokens)) {
    setBackupMessage('Cette version est introuvable.', true);
    return;
  }
  const listed = backups.list?.find((entry) => entry.id === id);
  if (!(await keepBeforeReplacing('Avant restauration'))) {
    setBackupMessage('Restauration annulée : la partie actuelle est restée en place.');
    return;
  }
  applySnapshot(table);
  resetUndoHistory();
  await refreshVersionList();
  setBackupMessage(`Version du ${formatBackupDate(listed?.t ?? Date.now())} restaurée.`);
  showToast('Version restaurée');
}

/** A first click arms the version's button; a second one within the delay restores it. */
export function onRestoreClick(id: number, now: number = Date.now()): void {
  if (isArmed(id, now)) {
    backups.arm = null;
    void restoreVersion(id);
    return;
  }
  const arm = { id, t: now };
  backups.arm = arm;
  renderBackups();
  setTimeout(() => {
    if (backups.arm !== arm) return;
    backups.arm = null;
    renderBackups();
  }, RESTORE_ARM_MS);
}

export async function createManualVersion(): Promise<void> {
  const button = queryElement<HTMLButtonElement>('#bkNow');
  if (button) button.disabled = true;
  const stored = await createVersion('Version manuelle');
  // A failure said as a success would leave the user without the version he counts on.
  const text = stored ? 'Version créée.' : backups.message.text === MIGRATION_HINT ? MIGRATION_HINT : 'La version n’a pas pu être créée.';
  setBackupMessage(text, !stored);
  await refreshVersionList();
  setBackupMessage(text, !stored);
}

/** The 10-minute tick: a version only when the table changed since the last one. */
export async function autoVersion(): Promise<void> {
  if (queryElement('#app')?.hidden !== false || session.role === 'player' || session.spectator || backups.last === null) return;
  if (serializeState(state, ui.view) === backups.last) return;
  await createVersion('Automatique');
}

/** At table entry the undo baseline is the last version: nothing is kept before the first change. */
export function takeVersionBaseline(): void {
  backups.last = undoHistory.last;
}

/** Whether an undo or redo step or a local version still refers to the file under key. */
export function isAssetKeyHeld(key: string): boolean {
  const quoted = JSON.stringify(key);
  return [...undoHistory.undo, ...undoHistory.redo].some((text) => text.includes(quoted)) || isKeyInLocalVersion(key);
}
