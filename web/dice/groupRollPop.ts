// The game master's group roll popup: choosing the test and who rolls, then rolling for every
// matching token at once and posting one ranked card.
import { escapeHtml, queryElement, type ReadonlyToken } from '../core/helpers';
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

export interface GroupRoll {
  /** The request's kind and argument, as in the popup's list ("init" and ""). */
  kind: string;
  arg: string;
  title: string;
  tokens: readonly ReadonlyToken[];
  /** Online, the card goes to the game master alone. */
  secret: boolean;
  /** Runs once the card is posted and, for initiative, every value submitted. */
  then?: () => void;
}

/**
 * Rolls the test for every token that has a formula for it, throws the dice and posts one ranked
 * card; initiative results go to the combat order. False when no token could roll it.
 */
export function rollGroup(roll: GroupRoll): boolean {
  const rows: GroupRollRow[] = [];
  const dice: RolledDie[] = [];
  for (const token of roll.tokens) {
    const spec = groupRollFormula(token, roll.kind, roll.arg);
    const r = spec && rollFormula(spec.f);
    if (!spec || !r) continue;
    rows.push(groupRollRow(token, spec, r));
    dice.push(...r.dice);
  }
  if (!rows.length) return false;
  orderGroupRows(rows);
  const message: ChatMessage = { type: 'groll', ...recipientsAtRoll(), title: roll.title, rows, sp: null };
  if (roll.secret && isOnline() && session.currentUser) {
    message.to = [session.currentUser.id];
    message.toNames = [];
  }
  animateDiceRoll(dice.slice(0, ANIMATED_DICE), () => {
    void postChatMessage(message);
    if (roll.kind === 'init') {
      for (const row of rows) {
        const token = state.tokens.find((t) => t.id === row.sid);
        if (token) routines.submitInitiative(token, row.total);
      }
    }
    roll.then?.();
  });
  return true;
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
  const secret = !!queryElement<HTMLInputElement>('#grSecret')?.checked;
  setGroupPopup(false);
  if (!rollGroup({ kind, arg, title, tokens: participants, secret })) showToast('Aucun de ces jetons ne peut faire ce jet');
}

export function bindGroupRoll(): void {
  queryElement('#groupBtn')?.addEventListener('click', () => setGroupPopup(!!queryElement('#groupPop')?.hidden));
  queryElement('#grGo')?.addEventListener('click', rollForGroup);
}
