// Handlers of the dice bar (tray, advantage, formula popup) and of the chat composer.
import { queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { showToast } from '../core/toast';
import { isTyping } from '../core/typing';
import { renderAdvantageButtons, toggleAdvantage } from './advantage';
import { sendChatInput } from './composer';
import { chatChoices } from './feedState';
import { rollAndPost } from './rolls';
import { renderWhisperTargets } from './speakers';
import { changeDicePool, clearDicePool, dicePoolCount, placePoolBox, spacedPoolFormula, takeDicePool } from './tray';

function rollPool(): void {
  const formula = takeDicePool();
  if (formula) rollAndPost(formula, { title: spacedPoolFormula(formula).toUpperCase(), nopool: true });
}

export function setFormulaPopup(open: boolean): void {
  const pop = queryElement('#formPop');
  if (!pop) return;
  pop.hidden = !open;
  queryElement('#formulaBtn')?.setAttribute('aria-pressed', String(open));
  if (open) queryElement<HTMLInputElement>('#formula')?.focus();
}

function rollFormulaField(): void {
  const formula = queryElement<HTMLInputElement>('#formula')?.value.trim();
  if (formula) rollAndPost(formula, {});
  else showToast('Écris une formule, par exemple 2d6+3');
}

export function bindDiceBar(): void {
  const tray = queryElement('#diceBtns');
  tray?.addEventListener('click', (e) => {
    const button = (e.target as Element).closest<HTMLElement>('.die[data-d]');
    if (button) changeDicePool(Number(button.dataset.d), 1);
  });
  tray?.addEventListener('contextmenu', (e) => {
    const button = (e.target as Element).closest<HTMLElement>('.die[data-d]');
    if (!button) return;
    e.preventDefault();
    changeDicePool(Number(button.dataset.d), -1);
  });
  queryElement('#poolRoll')?.addEventListener('click', rollPool);
  queryElement('#poolX')?.addEventListener('click', clearDicePool);
  window.addEventListener('keydown', (e) => {
    // Enter and Escape typed in a field are the field's; a focused button or check box leaves them to the pool.
    if (!dicePoolCount() || isTyping()) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      rollPool();
    } else if (e.key === 'Escape') {
      clearDicePool();
    }
  });
  window.addEventListener('resize', () => {
    if (dicePoolCount()) placePoolBox();
  });

  queryElement('#advBtn')?.addEventListener('click', () => toggleAdvantage(1));
  queryElement('#disBtn')?.addEventListener('click', () => toggleAdvantage(-1));
  renderAdvantageButtons();

  queryElement('#formulaBtn')?.addEventListener('click', () => setFormulaPopup(!!queryElement('#formPop')?.hidden));
  queryElement('#rollBtn')?.addEventListener('click', rollFormulaField);
  queryElement('#formula')?.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') rollFormulaField();
    else if (e.key === 'Escape') setFormulaPopup(false);
  });
}

export function bindComposer(): void {
  queryElement('#sendBtn')?.addEventListener('click', () => void sendChatInput());
  queryElement('#chatInput')?.addEventListener('keydown', (e) => {
    if ((e as KeyboardEvent).key === 'Enter') void sendChatInput();
  });
  queryElement<HTMLSelectElement>('#speaker')?.addEventListener('change', (e) => {
    chatChoices.chatSpeaker = (e.target as HTMLSelectElement).value;
    routines.renderShortcutBar();
  });
  queryElement<HTMLSelectElement>('#target')?.addEventListener('change', (e) => {
    chatChoices.whisperTarget = (e.target as HTMLSelectElement).value;
    renderWhisperTargets();
  });
}
