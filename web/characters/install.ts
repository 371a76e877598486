// Start-up of the characters: the sheet repair that every table entry runs, the sheet window,
// the quick view and their delegated handlers, and the side column redrawn when a change asks.
import '../style/sheet.css';
import { provideRoutine, routines } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { normalizeSheet } from './sheets';
import { setPlayerCharacter } from './playerCharacter';
import { openSheet, refreshSheetValues, renderSheet, renderSheetWindow, bindSheetWindow } from './sheetWindow';
import { renderQuickView, scheduleQuickViewRefresh, showQuickView } from './quickView';
import { rollFromSheet } from './sheetRolls';
import { useAbility } from './abilities';
import { tickConditions } from './conditions';
import { drawConditionBadges } from './conditionBadges';
import { bindSheetHandlers } from './sheetClick';
import { renderSpeakers } from '../dice/speakers';

export function install(): void {
  provideRoutine('normalizeSheet', normalizeSheet);
  provideRoutine('setPlayerCharacter', setPlayerCharacter);
  // The side column as a whole: the sheet window first, then the tab, then who may speak.
  provideRoutine('renderSide', () => {
    renderSheetWindow();
    routines.renderSideTab();
    renderSpeakers();
  });
  provideRoutine('openSheet', openSheet);
  provideRoutine('renderSheet', () => renderSheet());
  provideRoutine('renderSheetWindow', renderSheetWindow);
  provideRoutine('renderQuickView', renderQuickView);
  provideRoutine('refreshSheetValues', () => refreshSheetValues());
  provideRoutine('scheduleQuickViewRefresh', scheduleQuickViewRefresh);
  provideRoutine('showQuickView', showQuickView);
  provideRoutine('rollFromSheet', rollFromSheet);
  provideRoutine('useAbility', useAbility);
  provideRoutine('tickConditions', tickConditions);
  provideRoutine('drawConditionBadges', drawConditionBadges);
  bindSheetWindow();
  bindSheetHandlers();
  onTableChange((change) => {
    if (change.side) routines.renderSide();
  });
}
