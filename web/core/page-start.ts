// The first step of the start-up: the in-window mark, then the legacy keys, before any other
// module reads browser storage.
import { markInWindow } from './address';
import { migrateLegacyStorage } from './legacy-storage';

export function startPage(): void {
  markInWindow();
  migrateLegacyStorage();
}
