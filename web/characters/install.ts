// Start-up of the characters: the sheet repair that every table entry runs, and the side
// column redrawn when a change asks for it.
import { provideRoutine, routines } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { normalizeSheet } from './sheets';
import { setPlayerCharacter } from './playerCharacter';

export function install(): void {
  provideRoutine('normalizeSheet', normalizeSheet);
  provideRoutine('setPlayerCharacter', setPlayerCharacter);
  onTableChange((change) => {
    if (change.side) routines.renderSide();
  });
}
