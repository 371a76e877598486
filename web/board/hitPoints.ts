// Damage and healing applied to a token from the board or the chat.
import type { Token } from '../model/token';
import { escapeHtml, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';

function finiteOr0(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** Spends temporary hit points first; returns how much of the damage they took. */
export function absorbTempHp(token: Token, damage: number): number {
  const absorbed = Math.min(Math.max(0, finiteOr0(token.thp)), damage);
  if (absorbed > 0) token.thp = finiteOr0(token.thp) - absorbed;
  return Math.max(0, absorbed);
}

/**
 * The new hit points only: damage takes temporary hit points first and may go below 0; healing
 * stops at the maximum but never pulls down a token already above it (a raised maximum, a spell).
 */
export function changeHitPoints(token: Token, amount: number): { absorbed: number } {
  const hp = finiteOr0(token.hp);
  if (amount < 0) {
    const absorbed = absorbTempHp(token, -amount);
    token.hp = hp + amount + absorbed;
    return { absorbed };
  }
  token.hp = Math.max(hp, Math.min(finiteOr0(token.max), hp + amount));
  return { absorbed: 0 };
}

/** The chat line telling the table what happened. */
export function hpChangeLine(token: ReadonlyToken, amount: number, absorbed: number): string {
  const name = `<strong>${escapeHtml(token.name)}</strong>`;
  if (amount >= 0) return `${name} regagne <b>${amount}</b> PV.`;
  const spare = absorbed > 0 ? ` (dont ${absorbed} sur ses PV temporaires)` : '';
  const down = token.hp <= 0 ? ' et s’effondre' : '';
  return `${name} subit <b>${-amount}</b> dégâts${spare}${down}.`;
}

export function applyHpChange(token: ReadonlyToken, amount: number): void {
  if (!Number.isFinite(amount)) return;
  changeTable({ tokens: [token.id] }, (table) => {
    const changed = tokenToChange(table, token.id);
    if (!changed) return;
    const { absorbed } = changeHitPoints(changed, amount);
    routines.postSystemLine(hpChangeLine(changed, amount, absorbed));
  });
}
