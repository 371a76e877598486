// Start-up of the shared helpers: the confirm dialog's answers (first, so its Escape comes
// before every other handler), the layered Escape, and the markup guard of the regions
// re-rendered most often.
import { bindConfirmDialog } from './confirm';
import { bindEscapeKey } from './escape-key';
import { queryElement } from './helpers';
import { guardInnerHtml } from './markup-guard';

export function installHelpers(): void {
  bindConfirmDialog();
  // Before the features' own key handlers, which then see an Escape already used as such.
  bindEscapeKey();
  guardInnerHtml(queryElement('#side'));
  guardInnerHtml(queryElement('#initList'));
  guardInnerHtml(queryElement('#speaker'));
  guardInnerHtml(queryElement('#macroBar'));
}
