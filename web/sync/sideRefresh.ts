// Received changes redraw the side column shortly after, once for a burst of them; a field the
// user is typing in keeps its text and caret.
import { routines } from '../core/routines';

export const SIDE_REFRESH_DELAY_MS = 120;

let refreshTimer: ReturnType<typeof setTimeout> | null = null;

/** A field takes typing; a focused button or card (one just clicked) does not hold the redraw back. */
const FIELD = 'input, textarea, select, [contenteditable="true"]';

function typingInSide(): boolean {
  const focus = document.activeElement;
  return !!focus && focus.matches(FIELD) && !!focus.closest('#side, #sheetWin');
}

function refreshSide(): void {
  refreshTimer = null;
  if (typingInSide()) {
    routines.refreshSheetValues();
    routines.scheduleQuickViewRefresh();
  } else {
    routines.renderSide();
  }
  routines.renderCombatBar();
}

export function scheduleSideRefresh(): void {
  if (refreshTimer === null) refreshTimer = setTimeout(refreshSide, SIDE_REFRESH_DELAY_MS);
}
