// The first statements of the bundle: the in-window mark, then the legacy keys, before any
// other module reads browser storage.
import { markInWindow } from './address';
import { migrateLegacyStorage } from './legacy-storage';

markInWindow();
migrateLegacyStorage();
