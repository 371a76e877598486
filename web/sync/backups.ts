// The backups section's controls, and what opens it. Taking the table out as a file and putting
// one back comes as a file of its own, fetched when the section first shows.
import { queryElement } from '../core/helpers';
import { lateModule } from '../core/late-modules';
import { backups, renderBackups } from './backupsPanel';
import { createManualVersion, onRestoreClick, refreshVersionList } from './versions';

const loadTransfer = lateModule(() => import('./saveTransfer'));

/** Runs `use` on the save transfer once it is in; a fetch that failed is tried again at the next use. */
function withTransfer(use: (transfer: typeof import('./saveTransfer')) => unknown): void {
  loadTransfer().then(use, (err: unknown) => console.error('Sauvegarde de fichier indisponible', err));
}

/** Shows the section in place of the settings' other sections, and lists the versions. */
export function showBackups(): void {
  const panel = queryElement('#backupPanel');
  if (!panel) return;
  for (const section of panel.parentElement?.querySelectorAll<HTMLElement>(':scope > section') ?? []) section.hidden = section !== panel;
  backups.list = null;
  renderBackups();
  loadTransfer().catch(() => undefined);
  void refreshVersionList();
}

export function bindBackupsPanel(): void {
  queryElement('#backupBody')?.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest<HTMLElement>('button') : null;
    if (!target) return;
    if (target.id === 'bkExport') withTransfer((transfer) => transfer.exportSaveFile());
    else if (target.id === 'bkImport') queryElement<HTMLInputElement>('#importFile')?.click();
    else if (target.id === 'bkImportYes') withTransfer((transfer) => transfer.importSaveFile());
    else if (target.id === 'bkImportNo') withTransfer((transfer) => transfer.cancelImport());
    else if (target.id === 'bkNow') void createManualVersion();
    else if (target.dataset.bkRestore) onRestoreClick(Number(target.dataset.bkRestore));
  });
  const input = queryElement<HTMLInputElement>('#importFile');
  input?.addEventListener('change', () => withTransfer((transfer) => transfer.readSaveFile(input)));
  queryElement('[data-gs="sauvegardes"]')?.addEventListener('click', showBackups);
}
