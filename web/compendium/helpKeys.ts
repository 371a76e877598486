// The help's key and clicks: "?" outside fields toggles it, Escape and the backdrop close it.
import { queryElement } from '../core/helpers';
import { closeHelp, isHelpOpen, openHelp } from './help';
import { finishGuide, startGuide, stepGuide } from './guide';

/** "?" at the table: opens the help, or closes it when open. */
export function toggleHelp(): void {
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

export function bindHelpModal(): void {
  queryElement('#helpModal')?.addEventListener('click', onModalClick);
}
