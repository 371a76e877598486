// The short line that floats over the board after an action.
import { queryElement } from './helpers';
import { provideRoutine } from './routines';

export const TOAST_MS = 1400;

let toastTimer: ReturnType<typeof setTimeout> | undefined;

/** A new toast replaces the shown one at once and gets the full time. */
export function showToast(text: string): void {
  const toast = queryElement('#toast');
  if (!toast) return;
  toast.textContent = text;
  toast.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    toast.hidden = true;
  }, TOAST_MS);
}

provideRoutine('showToast', showToast);
