// Start-up of the shared helpers: the confirm dialog's answers (first, so its Escape comes
// before every other handler) and the markup guard of the regions re-rendered most often.
import { bindConfirmDialog } from './confirm';
import { queryElement } from './helpers';
import { guardInnerHtml } from './markup-guard';

export function installHelpers(): void {
  bindConfirmDialog();
  guardInnerHtml(queryElement('#side'));
  guardInnerHtml(queryElement('#initList'));
  guardInnerHtml(queryElement('#speaker'));
  guardInnerHtml(queryElement('#macroBar'));
}
