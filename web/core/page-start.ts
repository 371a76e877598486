// The first step of the start-up: the in-window mark, then the legacy keys, before any other
// module reads browser storage; then the download links the build settings offer.
import { markInWindow } from './address';
import { showDownloadLinks } from './download-links';
import { migrateLegacyStorage } from './legacy-storage';

export function startPage(): void {
  markInWindow();
  migrateLegacyStorage();
  showDownloadLinks();
}
