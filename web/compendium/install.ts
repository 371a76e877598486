// Start-up of the compendium: the free-cell search that placing tokens and copies use.
import { provideRoutine } from '../core/routines';
import { findFreeSpot } from './freeSpot';

export function install(): void {
  provideRoutine('findFreeSpot', (x, y, size) => findFreeSpot(x, y, size));
}
