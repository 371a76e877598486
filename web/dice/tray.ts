// The dice tray of the dice bar: dice of several sizes gathered into a pool, rolled together or
// added to the next test or attack.
import { queryElement } from '../core/helpers';

export const DICE_FACES = [4, 6, 8, 10, 12, 20, 100] as const;
export const MAX_POOL_DICE = 30;

/** Dice waiting per size; not saved, not shared. */
export const dicePool = new Map<number, number>(DICE_FACES.map((f) => [f, 0]));

// Small outlines on a 24-unit box; the faint strokes are the inner edges of the real dice.
const TRAY_ICONS: Record<number, string> = {
  4: '<path d="M12 3L21.5 19.5H2.5Z"/>',
  6: '<rect x="4" y="4" width="16" height="16" rx="3.5"/>',
  8: '<path d="M12 2L21 12L12 22L3 12Z"/><path class="faint" d="M3 12H21"/>',
  10: '<path d="M12 2L21.5 11L17 19.5H7L2.5 11Z"/><path class="faint" d="M2.5 11L12 14.5L21.5 11"/>',
  12: '<path d="M12 2.5L21.5 9.4L17.9 20.5H6.1L2.5 9.4Z"/>',
  20: '<path d="M12 2L20.7 7V17L12 22L3.3 17V7Z"/><path class="faint" d="M12 6.5L17 15H7Z"/>',
  100: '<path d="M12 2L21.5 11L17 19.5H7L2.5 11Z"/>',
};

export function dicePoolCount(): number {
  let n = 0;
  for (const count of dicePool.values()) n += count;
  return n;
}

export function dicePoolFormula(): string {
  return DICE_FACES.filter((f) => dicePool.get(f)! > 0)
    .map((f) => `${dicePool.get(f)}d${f}`)
    .join('+');
}

export function takeDicePool(): string {
  const formula = dicePoolFormula();
  for (const f of DICE_FACES) dicePool.set(f, 0);
  renderDicePool();
  return formula;
}

export function clearDicePool(): void {
  takeDicePool();
}

/** Adds one die of that size (delta 1, up to 30) or removes one (delta −1, never below 0). */
export function changeDicePool(faces: number, delta: 1 | -1): void {
  const count = dicePool.get(faces);
  if (count === undefined) return;
  dicePool.set(faces, Math.max(0, Math.min(MAX_POOL_DICE, count + delta)));
  renderDicePool();
}

/** The pool's formula as shown to people: "2d6 + 1d20". */
export function spacedPoolFormula(formula: string): string {
  return formula.split('+').join(' + ');
}

export function renderDiceTray(): void {
  const box = queryElement('#diceBtns');
  if (!box) return;
  box.innerHTML = DICE_FACES.map(
    (f) =>
      `<button type="button" class="die" data-d="${f}" title="Ajouter 1d${f} (clic droit : en retirer un)" aria-label="Ajouter 1d${f}">` +
      `<svg class="dicon" viewBox="0 0 24 24" aria-hidden="true">${TRAY_ICONS[f]}</svg>` +
      `<span class="dcap">${f === 100 ? '%' : f}</span></button>`,
  ).join('');
  renderDicePool();
}

export function renderDicePool(): void {
  for (const button of document.querySelectorAll<HTMLElement>('#diceBtns .die')) {
    const count = dicePool.get(Number(button.dataset.d)) ?? 0;
    let badge = button.querySelector('b.pc');
    if (count > 0) {
      if (!badge) {
        badge = document.createElement('b');
        badge.className = 'pc';
        button.append(badge);
      }
      badge.textContent = String(count);
    } else {
      badge?.remove();
    }
    button.classList.toggle('on', count > 0);
  }
  const box = queryElement('#poolBox');
  if (!box) return;
  const formula = dicePoolFormula();
  box.hidden = !formula;
  if (!formula) return;
  const roll = queryElement('#poolRoll');
  if (roll) {
    roll.textContent = 'Lancer ';
    const bold = document.createElement('b');
    bold.textContent = spacedPoolFormula(formula);
    roll.append(bold);
  }
  placePoolBox();
}

/** Centres the box just above the dice bar, whatever its positioning parent. */
export function placePoolBox(): void {
  const box = queryElement('#poolBox');
  const bar = queryElement('#diceBar');
  const parent = box?.offsetParent;
  if (!box || !bar || !parent) return;
  const barRect = bar.getBoundingClientRect();
  const parentRect = parent.getBoundingClientRect();
  box.style.left = `${barRect.left + barRect.width / 2 - parentRect.left}px`;
  box.style.bottom = `${parentRect.bottom - barRect.top + 8}px`;
}
