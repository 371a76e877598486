// The verdicts and damage buttons under a roll card, and what their buttons do. A message may come
// from another participant's row: every field is checked before it reaches the markup.
import type { ChatMessage, TargetResult } from '../model/chat';
import { escapeHtml, getSelectedToken, tokenById } from '../core/helpers';
import { showToast } from '../core/toast';
import { applyHpChange } from './hitPoints';
import { isPlayer } from './selection';

interface Verdict {
  id: number;
  n: string;
  hit: boolean | null;
  crit: boolean;
}

/**
 * The message's damage when it is a real number; anything else offers no button. A penalty larger
 * than the dice (1d4-3) deals nothing rather than healing, and a healing below 0 takes nothing.
 */
export function damageOf(message: ChatMessage): number | null {
  const d = message.dmg;
  return typeof d === 'number' && Number.isFinite(d) ? Math.max(0, d) : null;
}

function isHealing(message: ChatMessage): boolean {
  const parts = Array.isArray(message.parts) ? message.parts : [];
  return parts.some((p) => typeof p?.label === 'string' && p.label.startsWith('Soins'));
}

function verdictsOf(message: ChatMessage): Verdict[] {
  const list: unknown[] = Array.isArray(message.tg) ? message.tg : [];
  return list.flatMap((item) => {
    const tg = item as Partial<TargetResult> | null;
    if (!tg || typeof tg !== 'object' || typeof tg.id !== 'number' || !Number.isFinite(tg.id)) return [];
    const hit = tg.hit === true || tg.hit === false ? tg.hit : null;
    return [{ id: tg.id, n: String(tg.n ?? ''), hit, crit: tg.crit === true }];
  });
}

function applyButton(target: string, title: string, d: number, heal: boolean, text: string): string {
  return (
    `<button type="button" class="btn ghost sm apply ${heal ? 'good' : 'danger'}" data-apply="${escapeHtml(target)}" ` +
    `data-amt="${heal ? d : -d}" title="${escapeHtml(title)}">${heal ? '+' : '−'}${d} ${text}</button>`
  );
}

function verdictWord(v: Verdict): string {
  if (v.crit && v.hit) return ' <b>Critique !</b>';
  if (v.hit === true) return ' <b>Touché</b>';
  if (v.hit === false) return ' <b>Raté</b>';
  return '';
}

export function targetResultsHtml(message: ChatMessage): string {
  const heal = isHealing(message);
  // Only the game master applies damage.
  const d = isPlayer() ? null : damageOf(message);
  const verdicts = verdictsOf(message);
  if (verdicts.length) {
    const lines = verdicts.map((v) => {
      const cls = v.hit === true ? ' hit' : v.hit === false ? ' miss' : '';
      const button = d !== null && v.hit !== false ? ` ${applyButton(String(v.id), `${heal ? 'Rendre ' : 'Retirer '}${d} PV à ${v.n}`, d, heal, 'PV')}` : '';
      return `<div class="tg${cls}">→ <span class="tgn">${escapeHtml(v.n)}</span>${verdictWord(v)}${button}</div>`;
    });
    return `<div class="tgts">${lines.join('')}</div>`;
  }
  if (d === null) return '';
  const button = applyButton('sel', 'Appliquer au jeton sélectionné sur la carte', d, heal, 'PV à la sélection');
  return `<div class="tgts"><div class="tg">Aucune cible ${button}</div></div>`;
}

/** A click on a damage or healing button of the feed, for the game master. */
export function onApplyClick(event: MouseEvent): void {
  const button = (event.target as Element | null)?.closest<HTMLButtonElement>('[data-apply]');
  if (!button || isPlayer() || button.disabled) return;
  const amount = Number(button.dataset.amt);
  if (!Number.isFinite(amount)) return;
  const target = button.dataset.apply;
  const token = target === 'sel' ? getSelectedToken() : tokenById(Number(target));
  if (!token) {
    showToast('Sélectionne d’abord un jeton sur la carte');
    return;
  }
  applyHpChange(token, amount);
  button.disabled = true;
  button.textContent = 'Appliqué ✓';
}
