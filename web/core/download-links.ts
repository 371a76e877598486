// The landing page's links to the desktop application lead to the installer named by the build
// settings; a site that offers none (a self-hosted server, by default) shows no link at all
// rather than one that ends on "not found".
import { DOWNLOAD_URL } from './config';

const DOWNLOAD_LINKS = '.ldlnav, .ldlbig';

export function showDownloadLinks(address: string = DOWNLOAD_URL): void {
  if (!address) return;
  for (const link of document.querySelectorAll<HTMLAnchorElement>(DOWNLOAD_LINKS)) {
    link.href = address;
    link.hidden = false;
  }
}
