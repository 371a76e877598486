// The side column: the sheet window beside it, the current tab, and the party panel's own clicks,
// keys and drags (the folders' handlers run in the capture phase, before the sheet dispatch).
import { ui } from '../core/state';
import { routines } from '../core/routines';
import { getRoster, queryElement } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { selectToken } from '../board/selection';
import { renderSpeakers } from '../dice/speakers';
import { createFolder, deleteFolder, moveToFolder, renameFolder, rosterView, setRosterSearch, storeFolderOpen } from './folders';
import { followKindColour, renderGroupTab, reserveTakesDrag } from './partyPanel';
import { placeFromRoster } from './placement';
import { createToken } from './sheetController';
import { bindSideScrollMemory } from './sideScroll';

/** Delay before a folder's name field takes the focus, once the panel is drawn again. */
export const RENAME_FOCUS_MS = 30;

export function renderSideTab(): void {
  switch (ui.sideTab) {
    case 'fiche':
      return routines.renderQuickView();
    case 'beasts':
      return routines.renderCompendium();
    case 'journal':
      return routines.renderJournal();
    default:
      return renderGroupTab();
  }
}

export function renderSide(): void {
  routines.renderSheetWindow();
  renderSideTab();
  renderSpeakers();
}

function focusRenameField(): void {
  setTimeout(() => {
    const field = queryElement<HTMLInputElement>('#side .frename');
    field?.focus();
    field?.select();
  }, RENAME_FOCUS_MS);
}

/**
 * The folder whose summary the user just clicked: a folder drawn open also raises `toggle`, and
 * only the user's own gesture is remembered.
 */
let toggledByUser: string | null = null;

/** Folder buttons act before anything else and never open or close their folder. */
function onFolderClick(event: MouseEvent): void {
  const target = event.target as Element;
  if (target.closest('.frename')) {
    event.preventDefault();
    return;
  }
  const button = target.closest<HTMLElement>('#newFolder, [data-fedit], [data-fdel]');
  if (!button) {
    toggledByUser = target.closest<HTMLElement>('[data-ftoggle]')?.dataset.ftoggle ?? null;
    return;
  }
  event.preventDefault();
  event.stopPropagation();
  if (button.id === 'newFolder') {
    createFolder();
    focusRenameField();
  } else if (button.dataset.fedit) {
    rosterView.renamingFolderId = button.dataset.fedit;
    routines.renderSide();
    focusRenameField();
  } else if (button.dataset.fdel) {
    deleteFolder(button.dataset.fdel);
  }
}

function onRenameKey(event: KeyboardEvent): void {
  const field = (event.target as Element).closest<HTMLInputElement>('.frename');
  if (!field) return;
  // A typed space stays in the field: it neither toggles the folder nor reaches other handlers.
  event.stopPropagation();
  if (event.key === ' ' && event.type === 'keyup') event.preventDefault();
  if (event.type !== 'keydown') return;
  if (event.key === 'Enter') {
    event.preventDefault();
    renameFolder(field.dataset.frename ?? '', field.value);
  } else if (event.key === 'Escape') {
    event.preventDefault();
    rosterView.renamingFolderId = null;
    routines.renderSide();
  }
}

function onPartyClick(event: MouseEvent): void {
  const target = event.target as Element;
  const tab = target.closest<HTMLElement>('[data-tab]');
  if (tab) {
    ui.sideTab = tab.dataset.tab ?? 'group';
    routines.renderSide();
    return;
  }
  const place = target.closest<HTMLElement>('[data-place]');
  if (place) {
    placeFromRoster(Number(place.dataset.place));
    return;
  }
  const pick = target.closest<HTMLElement>('[data-pick]');
  if (pick) {
    selectToken(Number(pick.dataset.pick));
    return;
  }
  if (target.closest('#addRes')) createToken();
}

function onPartyInput(event: Event): void {
  const target = event.target as HTMLInputElement;
  if (target.id === 'newKind' && event.type === 'change') followKindColour();
  else if (target.id === 'resSearch') {
    const caret = target.selectionStart;
    setRosterSearch(target.value);
    routines.renderSide();
    const field = queryElement<HTMLInputElement>('#resSearch');
    if (field) {
      field.focus();
      field.setSelectionRange(caret, caret);
    }
  } else if (target.id === 'rosterCopy' && event.type === 'change') {
    const copies = target.checked;
    changeTable({ settings: true }, (table) => {
      table.rosterCopy = copies;
    });
  }
}

function dropZone(event: DragEvent): HTMLElement | null {
  return (event.target as Element).closest<HTMLElement>('[data-fzone]');
}

function markZone(side: HTMLElement, zone: HTMLElement | null): void {
  side.querySelectorAll('.fhover').forEach((z) => z !== zone && z.classList.remove('fhover'));
  zone?.classList.add('fhover');
}

function bindFolderDrops(side: HTMLElement): void {
  side.addEventListener('dragover', (event) => {
    const zone = dropZone(event);
    if (!zone || !reserveTakesDrag(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    markZone(side, zone);
  });
  side.addEventListener('dragleave', (event) => {
    const zone = dropZone(event);
    if (zone && !zone.contains(event.relatedTarget as Node | null)) zone.classList.remove('fhover');
  });
  side.addEventListener('drop', (event) => {
    const zone = dropZone(event);
    markZone(side, null);
    if (!zone || !reserveTakesDrag(event)) return;
    event.preventDefault();
    const id = Number(event.dataTransfer?.getData('text/tb-token'));
    const token = getRoster().find((t) => t.id === id);
    if (token) moveToFolder(token, zone.dataset.fzone || null);
  });
}

function onDragStart(event: DragEvent): void {
  const target = event.target as Element;
  const card = target.closest?.<HTMLElement>('[data-drag]');
  const beast = target.closest?.<HTMLElement>('[data-bdrag]');
  if (!event.dataTransfer || (!card && !beast)) return;
  if (card) {
    event.dataTransfer.setData('text/tb-token', card.dataset.drag ?? '');
    if (event.ctrlKey || event.altKey) event.dataTransfer.setData('text/tb-copy', '1');
    event.dataTransfer.effectAllowed = 'copyMove';
  } else if (beast) {
    event.dataTransfer.setData('text/tb-beast', beast.dataset.bdrag ?? '');
    event.dataTransfer.effectAllowed = 'copy';
  }
}

export function bindSideColumn(): void {
  const side = queryElement('#side');
  if (!side) return;
  bindSideScrollMemory(side);
  side.addEventListener('click', onFolderClick, true);
  side.addEventListener('keydown', onRenameKey, true);
  side.addEventListener('keyup', onRenameKey, true);
  side.addEventListener(
    'focusout',
    (event) => {
      const field = (event.target as Element).closest<HTMLInputElement>('.frename');
      if (field) renameFolder(field.dataset.frename ?? '', field.value);
    },
    true,
  );
  side.addEventListener(
    'toggle',
    (event) => {
      const folder = event.target as HTMLDetailsElement;
      const id = folder.classList?.contains('rfold') ? folder.dataset.fzone : undefined;
      if (!id || id !== toggledByUser) return;
      toggledByUser = null;
      storeFolderOpen(id, folder.open);
    },
    true,
  );
  side.addEventListener('click', onPartyClick);
  side.addEventListener('input', onPartyInput);
  side.addEventListener('change', onPartyInput);
  side.addEventListener('dragstart', onDragStart);
  queryElement('#sheetBody')?.addEventListener('dragstart', onDragStart);
  bindFolderDrops(side);
}
