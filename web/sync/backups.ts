// The backups section's controls, and what opens it.
import { queryElement } from '../core/helpers';
import { backups, renderBackups } from './backupsPanel';
import { cancelImport, exportSaveFile, importSaveFile, readSaveFile } from './saveTransfer';
import { createManualVersion, onRestoreClick, refreshVersionList } from './versions';

/** Shows the section in place of the settings' other sections, and lists the versions. */
export function showBackups(): void {
  const panel = queryElement('#backupPanel');
  if (!panel) return;
  for (const section of panel.parentElement?.querySelectorAll<HTMLElement>(':scope > section') ?? []) section.hidden = section !== panel;
  backups.list = null;
  renderBackups();
  void refreshVersionList();
}

export function bindBackupsPanel(): void {
  queryElement('#backupBody')?.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest<HTMLElement>('button') : null;
    if (!target) return;
    if (target.id === 'bkExport') void exportSaveFile();
    else if (target.id === 'bkImport') queryElement<HTMLInputElement>('#importFile')?.click();
    else if (target.id === 'bkImportYes') void importSaveFile();
    else if (target.id === 'bkImportNo') cancelImport();
    else if (target.id === 'bkNow') void createManualVersion();
    else if (target.dataset.bkRestore) onRestoreClick(Number(target.dataset.bkRestore));
  });
  const input = queryElement<HTMLInputElement>('#importFile');
  input?.addEventListener('change', () => void readSaveFile(input));
  queryElement('[data-gs="sauvegardes"]')?.addEventListener('click', showBackups);
}
