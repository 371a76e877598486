// Page helpers shared by the screens outside a table: message lines, screen switching and the
// moves to another address that reload the page.
import { queryElement } from '../core/helpers';
import { serverErrorText } from '../common/errorTexts';

/** Writes a form's message line; the text is never read as markup. */
export function setMsg(selector: string, text: string | null | undefined, isError = false): void {
  const line = queryElement(selector);
  if (!line) return;
  line.textContent = text ?? '';
  line.classList.toggle('err', isError);
}

/** Shows the screen with this id and hides the other screens and the table. */
export function showScreen(id: string): void {
  for (const screen of document.querySelectorAll<HTMLElement>('.screen')) screen.hidden = screen.id !== id;
  const table = queryElement('#app');
  if (table) table.hidden = true;
}

/** Replaces the query ("?c=…", "?local=1"): the page reloads and the router acts on it. */
export function navigateQuery(query: string): void {
  window.location.search = query;
}

/**
 * Reloads the page on its own path with only this fragment (the query dropped). A move that only
 * changes the fragment would not reload, and the page must start over from the stored session.
 */
export function navigateHome(fragment = ''): void {
  history.replaceState(null, '', window.location.pathname + fragment);
  window.location.reload();
}

/** A server error in the user's words; a text is already ours and stays as it is. */
export function errorMessage(error: unknown): string {
  return typeof error === 'string' ? error : serverErrorText(error);
}
