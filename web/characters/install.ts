// Start-up of the characters: the sheet repair that every table entry runs.
import { provideRoutine } from '../core/routines';
import { normalizeSheet } from './sheets';

export function install(): void {
  provideRoutine('normalizeSheet', normalizeSheet);
}
