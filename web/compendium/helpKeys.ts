// The help's key and clicks: "?" outside fields toggles it, Escape and the backdrop close it.
import { queryElement } from '../core/helpers';
import { closeHelp, isHelpOpen, openHelp } from './help';
import { finishGuide, startGuide, stepGuide } from './guide';

function typingIn(el: Element | null): boolean {
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT' || (el as HTMLElement).isContentEditable);
}

function onKey(event: KeyboardEvent): void {
  if (event.key === 'Escape' && isHelpOpen()) {
    closeHelp();
    return;
  }
  if (event.key !== '?' || typingIn(document.activeElement)) return;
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
