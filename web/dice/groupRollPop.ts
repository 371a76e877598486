// The game master's group roll popup: choosing the test and who rolls, then rolling for every
// matching token at once and posting one ranked card.
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state } from '../core/state';
import { showToast } from '../core/toast';
import { postChatMessage, recipientsAtRoll } from './chatFeed';
import { setFormulaPopup } from './diceBar';
import { animateDiceRoll } from './diceThrow';
import { rollFormula } from './formula';
import { groupRollFormula, groupRollKinds, groupRollParticipants, groupRollRow, orderGroupRows, type GroupRollRow } from './groupRolls';
import { isOnline } from './speakers';
import type { ChatMessage, RolledDie } from './types';

/** More dice than this would bury the board under the throw; the card still shows every result. */
const ANIMATED_DICE = 6;

export function fillGroupKinds(): void {
  const select = queryElement<HTMLSelectElement>('#grKind');
  if (!select) return;
  const previous = select.value;
  select.innerHTML = groupRollKinds()
    .map(
      (group) =>
        `<optgroup label="${escapeHtml(group.label)}">` +
        group.options.map((o) => `<option value="${escapeHtml(o.request)}">${escapeHtml(o.label)}</option>`).join('') +
        '</optgroup>',
    )
    .join('');
  if (previous && Array.from(select.options).some((o) => o.value === previous)) select.value = previous;
}

function setGroupPopup(open: boolean): void {
  const pop = queryElement('#groupPop');
  if (!pop || (open && session.role === 'player')) return;
  pop.hidden = !open;
  queryElement('#groupBtn')?.setAttribute('aria-pressed', String(open));
  if (!open) return;
  fillGroupKinds();
  setFormulaPopup(false);
}

function chosenWho(): string {
  return queryElement<HTMLInputElement>('#grWho input[name="grWho"]:checked')?.value ?? 'pj';
}

export function rollForGroup(): void {
  if (session.role === 'player') return;
  const select = queryElement<HTMLSelectElement>('#grKind');
  const request = select?.value ?? '';
  const colon = request.indexOf(':');
  const kind = colon < 0 ? request : request.slice(0, colon);
  const arg = colon < 0 ? '' : request.slice(colon + 1);
  const title = select?.selectedOptions[0]?.textContent || 'Jet';
  const participants = groupRollParticipants(state.tokens, chosenWho());
  if (!participants.length) {
    showToast('Personne ne correspond sur la carte');
    return;
  }
  const rows: GroupRollRow[] = [];
  const dice: RolledDie[] = [];
  for (const token of participants) {
    const spec = groupRollFormula(token, kind, arg);
    const r = spec && rollFormula(spec.f);
    if (!spec || !r) continue;
    rows.push(groupRollRow(token, spec, r));
    dice.push(...r.dice);
  }
  orderGroupRows(rows);
  const message: ChatMessage = { type: 'groll', ...recipientsAtRoll(), title, rows, sp: null };
  const secret = !!queryElement<HTMLInputElement>('#grSecret')?.checked && isOnline();
  if (secret && session.currentUser) {
    message.to = [session.currentUser.id];
    message.toNames = [];
  }
  setGroupPopup(false);
  animateDiceRoll(dice.slice(0, ANIMATED_DICE), () => {
    void postChatMessage(message);
    if (kind !== 'init') return;
    for (const row of rows) {
      const token = state.tokens.find((t) => t.id === row.sid);
      if (token) routines.submitInitiative(token, row.total);
    }
  });
}

export function bindGroupRoll(): void {
  queryElement('#groupBtn')?.addEventListener('click', () => setGroupPopup(!!queryElement('#groupPop')?.hidden));
  queryElement('#grGo')?.addEventListener('click', rollForGroup);
}
