// The help's key and clicks: "?" outside fields toggles it, Escape and the backdrop close it.
import { queryElement } from '../core/helpers';
import { isFormField, isTyping } from '../core/typing';
import { closeHelp, isHelpOpen, openHelp } from './help';
import { finishGuide, startGuide, stepGuide } from './guide';

function onKey(event: KeyboardEvent): void {
  if (event.key === 'Escape' && isHelpOpen()) {
    closeHelp();
    return;
  }
  // Any form field keeps the key, a check box too.
  if (event.key !== '?' || isTyping() || isFormField()) return;
  const app = queryElement('#app');
  if (!app || app.hidden) return;
  event.preventDefault();
  if (isHelpOpen()) closeHelp();
  else openHelp();
}

function onModalClick(event: MouseEvent): void {
  const target = event.target as Element;
  if (target.id === 'helpModal' || target.closest('#helpClose')) return closeHelp();
  if (target.closest('#helpGuide')) {
    closeHelp();
    startGuide();
    return;
  }
  const step = target.closest<HTMLElement>('[data-gnext]');
  if (step) return stepGuide(Number(step.dataset.gnext) || 0);
  if (target.closest('#gSkip')) finishGuide();
}

export function bindHelp(): void {
  document.addEventListener('keydown', onKey);
  queryElement('#helpModal')?.addEventListener('click', onModalClick);
  queryElement('#helpBtn')?.addEventListener('click', openHelp);
}
