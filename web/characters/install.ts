// Start-up of the characters: the sheet repair that every table entry runs, the side column and
// its party panel, the moves between reserve and table, and the side column redrawn when a change
// asks for it.
import '../style/party.css';
import { provideRoutine, routines } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { queryElement } from '../core/helpers';
import { normalizeSheet } from './sheets';
import { setPlayerCharacter } from './playerCharacter';
import { placeForPlayer, placeFromRoster, stowToken } from './placement';
import { applyDamageOrHealing, createToken, loadPortrait } from './sheetController';
import { bindSideColumn, renderSide } from './sideColumn';
import { bindBoardDrop } from './boardDrop';

export function install(): void {
  provideRoutine('normalizeSheet', normalizeSheet);
  provideRoutine('setPlayerCharacter', setPlayerCharacter);
  provideRoutine('renderSide', renderSide);
  provideRoutine('stowToken', stowToken);
  // The reserve exists: the side column takes dropped tokens and Delete stows them.
  provideRoutine('canStowTokens', () => true);
  provideRoutine('createToken', createToken);
  provideRoutine('applyDamageOrHealing', applyDamageOrHealing);
  provideRoutine('placeFromRoster', placeFromRoster);
  provideRoutine('placeForPlayer', placeForPlayer);
  onTableChange((change) => {
    if (change.side) routines.renderSide();
  });
  bindSideColumn();
  bindBoardDrop();
  const portrait = queryElement<HTMLInputElement>('#portraitFile');
  portrait?.addEventListener('change', () => void loadPortrait(portrait));
}
