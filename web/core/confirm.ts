// The confirm dialog: one question at a time, answered by its buttons, its backdrop or Escape.
import { queryElement } from './helpers';

export interface ConfirmOptions {
  title: string;
  text: string;
  /** Label of the confirming button. */
  ok?: string;
}

let confirmResolver: ((answer: boolean) => void) | null = null;

/** Resolves true when the user confirms, false when the user cancels. */
export function askConfirm({ title, text, ok = 'Supprimer' }: ConfirmOptions): Promise<boolean> {
  // A question left open when a new one comes counts as cancelled, so its caller never hangs.
  const earlier = confirmResolver;
  confirmResolver = null;
  earlier?.(false);
  const box = queryElement('#confirmBox');
  const titleEl = queryElement('#cTitle');
  const textEl = queryElement('#cText');
  const yes = queryElement('#cYes');
  if (titleEl) titleEl.textContent = title;
  if (textEl) textEl.textContent = text;
  if (yes) yes.textContent = ok;
  if (box) box.hidden = false;
  setTimeout(() => queryElement('#cNo')?.focus(), 0);
  return new Promise((resolve) => {
    confirmResolver = resolve;
  });
}

/** Settles the pending question with the answer and closes the dialog; nothing when none is open. */
export function closeConfirm(answer: boolean): void {
  const resolve = confirmResolver;
  if (!resolve) return;
  const box = queryElement('#confirmBox');
  if (box) box.hidden = true;
  confirmResolver = null;
  resolve(answer);
}

export function isConfirmOpen(): boolean {
  return confirmResolver !== null;
}

/**
 * Binds the dialog's answers. Escape is captured on the window before every other handler, so
 * it closes only the dialog (not the sheet or panel under it); bind this before other modules.
 */
export function bindConfirmDialog(): void {
  queryElement('#cYes')?.addEventListener('click', () => closeConfirm(true));
  queryElement('#cNo')?.addEventListener('click', () => closeConfirm(false));
  const box = queryElement('#confirmBox');
  box?.addEventListener('click', (event) => {
    if (event.target === box) closeConfirm(false);
  });
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || !confirmResolver) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      closeConfirm(false);
    },
    true,
  );
}
