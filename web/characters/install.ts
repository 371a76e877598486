// Start-up of the characters: the sheet repair that every table entry runs, the side column with
// its party panel, the sheet window and the quick view, the moves between reserve and table, and
// the side column and the sheet following the table's changes.
import '../style/party.css';
import '../style/sheet.css';
import { provideRoutine } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { queryElement } from '../core/helpers';
import { normalizeSheet, shownSheetToken } from './sheets';
import { setPlayerCharacter } from './playerCharacter';
import { placeForPlayer, placeFromRoster, stowToken } from './placement';
import { applyDamageOrHealing, createToken, loadPortrait } from './sheetController';
import { bindSideColumn, renderSide, renderSideTab } from './sideColumn';
import { bindBoardDrop } from './boardDrop';
import { openSheet, prefetchSheetBody, refreshSheetValues, renderSheet, renderSheetWindow, bindSheetWindow } from './sheetWindow';
import { prefetchOnTokenApproach } from './sheetPrefetch';
import { renderQuickView, scheduleQuickViewRefresh, showQuickView } from './quickView';
import { rollFromSheet } from './sheetRolls';
import { useAbility } from './abilities';
import { tickConditions } from './conditions';
import { conditionBadgesExtent, drawConditionBadges } from './conditionBadges';
import { bindSheetHandlers } from './sheetClick';
import { sideTabsHtml } from './sideTabs';
import { followTableChange } from './sideRefresh';

export function install(): void {
  provideRoutine('normalizeSheet', normalizeSheet);
  provideRoutine('shownSheetToken', shownSheetToken);
  provideRoutine('setPlayerCharacter', setPlayerCharacter);
  provideRoutine('renderSide', renderSide);
  provideRoutine('stowToken', stowToken);
  // The reserve exists: the side column takes dropped tokens and Delete stows them.
  provideRoutine('canStowTokens', () => true);
  provideRoutine('createToken', createToken);
  provideRoutine('applyDamageOrHealing', applyDamageOrHealing);
  provideRoutine('placeFromRoster', placeFromRoster);
  provideRoutine('placeForPlayer', placeForPlayer);
  provideRoutine('renderSideTab', renderSideTab);
  provideRoutine('sideTabsHtml', sideTabsHtml);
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
  provideRoutine('conditionBadgesExtent', conditionBadgesExtent);
  bindSheetWindow();
  prefetchOnTokenApproach(prefetchSheetBody);
  bindSheetHandlers();
  onTableChange(followTableChange);
  bindSideColumn();
  bindBoardDrop();
  const portrait = queryElement<HTMLInputElement>('#portraitFile');
  portrait?.addEventListener('change', () => void loadPortrait(portrait));
}
