// The initiative tracker's actions: starting and stopping a combat, values arriving, turns and
// rounds. Only the game master's table (or a local one) changes the order; a player's rolls travel.
import type { CharacterSheet, Token } from '../model/token';
import { state } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml } from '../core/helpers';
import { commitChange } from '../core/table-changes';
import { askConfirm } from '../core/confirm';
import { statModifier } from '../common/sheetMath';
import { activeCustomSystem } from '../common/customRules';
import { isDown, layerOf } from '../common/boardGeometry';
import { selectToken } from '../board/selection';
import { indexOfCombatant, sortOrder, stepTurn } from './initiativeOrder';
import { isOnline } from './speakers';

export const COMBAT_START_LINE =
  '<strong>Aux armes !</strong> Lancez votre initiative : clique sur ton portrait dans la barre de combat, ou sur « Init. » dans ta fiche.';
export const COMBAT_END_LINE = '<strong>Fin du combat.</strong> Retour à l’exploration.';

const boardToken = (id: number): Token | undefined => state.tokens.find((t) => t.id === id);

function order() {
  if (!Array.isArray(state.order)) state.order = [];
  return state.order;
}

function dexTieBreak(id: number): number {
  if (activeCustomSystem(state)) return 0;
  const sheet = boardToken(id)?.sheet as CharacterSheet | undefined;
  return sheet && !sheet.kind ? statModifier(sheet.stats?.dex) : 0;
}

export function sortInitiative(): void {
  sortOrder(order(), dexTieBreak);
}

function save(): void {
  routines.renderCombatBar();
  commitChange();
}

export function startCombat(): void {
  const fighters = state.tokens.filter((t) => !isDown(t) && layerOf(t) === 'tok');
  if (!fighters.length) return;
  state.order = fighters.map((t) => ({ id: t.id, v: null }));
  state.turn = -1;
  state.round = 0;
  state.turnPos = null;
  save();
  routines.postSystemLine(COMBAT_START_LINE);
}

export async function stopCombat(): Promise<void> {
  const ok = await askConfirm({
    title: 'Arrêter le combat ?',
    text: `L’ordre du tour et le compteur de rounds (round ${state.round || 1}) seront effacés, et la table repassera en exploration.`,
    ok: 'Arrêter le combat',
  });
  if (!ok || !order().length) return;
  state.order = [];
  state.turn = -1;
  state.round = 0;
  save();
  routines.postSystemLine(COMBAT_END_LINE);
}

/** The one entry of an initiative result; a player's value goes to the game master. */
export function submitInitiative(token: Token | undefined, value: number): void {
  if (!token || !order().length) return;
  if (session.role === 'player') {
    const me = session.currentUser?.id;
    if (me && isOnline()) routines.broadcast('init', { u: me, id: token.id, v: value });
    return;
  }
  setInitiative(token.id, value);
}

export function setInitiative(id: number, value: number): void {
  if (!Number.isFinite(value) || !boardToken(id)) return;
  const list = order();
  let entry = list.find((e) => e.id === id);
  if (!entry) {
    entry = { id, v: null };
    list.push(entry);
  }
  const currentId = state.turn >= 0 ? list[state.turn]?.id : undefined;
  entry.v = value;
  sortInitiative();
  if (state.turn < 0) {
    if (list.every((e) => e.v !== null)) {
      beginFirstRound();
      return;
    }
  } else {
    state.turn = indexOfCombatant(list, currentId);
  }
  save();
}

export function beginFirstRound(): void {
  sortInitiative();
  const list = order();
  const first = list.findIndex((e) => e.v !== null);
  state.turn = first < 0 ? 0 : first;
  state.round = 1;
  const rolled = list
    .filter((e) => e.v !== null)
    .map((e) => `${escapeHtml(boardToken(e.id)?.name ?? '?')} <b>${e.v}</b>`)
    .join(', ');
  routines.postSystemLine(`<strong>Ordre d’initiative :</strong> ${rolled}.`);
  // The turn's starting cell is part of the table: saved with the turn, so players measure from it.
  startTurn();
  save();
}

export function nextTurn(): void {
  const list = order();
  if (!list.length) return;
  if (state.turn < 0) {
    beginFirstRound();
    return;
  }
  const step = stepTurn(list, state.turn, state.round, (e) => {
    const token = boardToken(e.id);
    return e.v !== null && !!token && !isDown(token);
  });
  state.turn = step.turn;
  state.round = step.round;
  for (const round of step.newRounds) routines.postSystemLine(`<strong>Round ${round}</strong>`);
  const current = boardToken(list[state.turn]?.id);
  if (current) routines.tickConditions(current);
  startTurn();
  save();
}

export function startTurn(): void {
  routines.markTurnStart();
  const token = boardToken(order()[state.turn]?.id);
  if (!token) return;
  routines.postSystemLine(`Au tour de <strong>${escapeHtml(token.name)}</strong>.`);
  selectToken(token.id, true);
}
