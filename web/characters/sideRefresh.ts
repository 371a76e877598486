// The side column and the sheet window follow the table's changes. A change made here redraws
// them at once; a received one shortly after, once for a burst of them. A field the user is
// typing in keeps its text and caret: around it only the computed values are filled in.
import { routines } from '../core/routines';
import { touchesTokens, type ChangeRecord, type TableChange } from '../core/table-changes';

export const SIDE_REFRESH_DELAY_MS = 120;

/** A field takes typing; a focused button or card (one just clicked) holds no redraw back. */
const FIELD = 'input, textarea, select, [contenteditable="true"]';

function typingIn(containers: string): boolean {
  const focus = document.activeElement;
  return !!focus && focus.matches(FIELD) && !!focus.closest(containers);
}

/** True while a change that the control making it already shows is applied. */
let shownInPlace = false;

/**
 * Applies a change that the field or control making it already shows (a sheet field typed into, a
 * skill pip, a notebook field): its handler fills in what depends on it, and the side column is not
 * drawn again under it.
 */
export function changeShownInPlace(change: () => void): void {
  shownInPlace = true;
  try {
    change();
  } finally {
    shownInPlace = false;
  }
}

let refreshTimer: ReturnType<typeof setTimeout> | null = null;

function refreshReceived(): void {
  refreshTimer = null;
  if (typingIn('#side, #sheetWin')) {
    routines.refreshSheetValues();
    routines.scheduleQuickViewRefresh();
  } else {
    routines.renderSide();
  }
}

export function scheduleSideRefresh(): void {
  if (refreshTimer === null) refreshTimer = setTimeout(refreshReceived, SIDE_REFRESH_DELAY_MS);
}

/** Whether the side column or the sheet window shows a part of the table the change touched. */
export function sideShows(change: TableChange): boolean {
  return !!(change.whole || change.settings || change.notebook || change.scene) || touchesTokens(change);
}

/**
 * The side column's listener. A change its own control already shows is left to that control;
 * while a field of the sheet window is being typed in, the sheet keeps its fields.
 */
export function followTableChange(change: ChangeRecord): void {
  if (!sideShows(change) || shownInPlace) return;
  if (change.origin === 'remote') {
    scheduleSideRefresh();
  } else if (typingIn('#sheetWin')) {
    routines.refreshSheetValues();
    routines.renderSideTab();
  } else {
    routines.renderSide();
  }
}
