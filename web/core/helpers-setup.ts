// Start-up of the shared helpers: the confirm dialog's answers (first, so its Escape comes
// before every other handler), the toast routine, and the markup guard of the regions
// re-rendered most often.
import { bindConfirmDialog } from './confirm';
import { queryElement } from './helpers';
import { guardInnerHtml } from './markup-guard';
import './toast';

bindConfirmDialog();
guardInnerHtml(queryElement('#side'));
guardInnerHtml(queryElement('#initList'));
