// The initiative tracker's actions: starting and stopping a combat, values arriving, turns and
// rounds. Only the game master's table (or a local one) changes the order; a player's rolls travel.
import type { CharacterSheet } from '../model/token';
import type { InitiativeEntry } from '../model/initiative';
import type { DeepReadonly } from '../model/readonly';
import { state, type TableState } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { changeTable, type TableChange } from '../core/table-changes';
import { askConfirm } from '../core/confirm';
import { statModifier } from '../common/sheetMath';
import { activeCustomSystem } from '../common/customRules';
import { isDown, layerOf } from '../common/boardGeometry';
import { selectToken } from '../board/selection';
import { indexOfCombatant, sortOrder, stepTurn } from './initiativeOrder';
import { isOnline } from './speakers';
import { rollGroup } from './groupRollPop';
import { showToast } from '../core/toast';

export const COMBAT_START_LINE =
  '<strong>Aux armes !</strong> Lancez votre initiative : clique sur ton portrait dans la barre de combat, ou sur « Init. » dans ta fiche.';
export const COMBAT_END_LINE = '<strong>Fin du combat.</strong> Retour à l’exploration.';

const boardToken = (id: number | undefined): ReadonlyToken | undefined => state.tokens.find((t) => t.id === id);

/** The order as the table holds it. */
function shownOrder(): readonly DeepReadonly<InitiativeEntry>[] {
  return Array.isArray(state.order) ? state.order : [];
}

/** The order of a table being changed, made on first use. */
function orderOf(table: TableState): InitiativeEntry[] {
  if (!Array.isArray(table.order)) table.order = [];
  return table.order;
}

function dexTieBreak(id: number): number {
  if (activeCustomSystem(state)) return 0;
  const sheet = boardToken(id)?.sheet as DeepReadonly<CharacterSheet> | undefined;
  return sheet && !sheet.kind ? statModifier(sheet.stats?.dex) : 0;
}

function sortInitiative(table: TableState): void {
  sortOrder(orderOf(table), dexTieBreak);
}

/**
 * Changes the order, the turn or the round; `mutate` answers the id of the token whose turn
 * began, which is then selected.
 */
function changeOrder(parts: TableChange, mutate: (table: TableState) => number | undefined): void {
  const begun: number[] = [];
  changeTable({ ...parts, order: true }, (table) => {
    const id = mutate(table);
    if (id !== undefined) begun.push(id);
  });
  for (const id of begun) selectToken(id, true);
}

export function startCombat(): void {
  const fighters = state.tokens.filter((t) => !isDown(t) && layerOf(t) === 'tok');
  if (!fighters.length) return;
  changeOrder({}, (table) => {
    table.order = fighters.map((t) => ({ id: t.id, v: null }));
    table.turn = -1;
    table.round = 0;
    table.turnPos = null;
    return undefined;
  });
  routines.postSystemLine(COMBAT_START_LINE);
}

export async function stopCombat(): Promise<void> {
  const ok = await askConfirm({
    title: 'Arrêter le combat ?',
    text: `L’ordre du tour et le compteur de rounds (round ${state.round || 1}) seront effacés, et la table repassera en exploration.`,
    ok: 'Arrêter le combat',
  });
  if (!ok || !shownOrder().length) return;
  changeOrder({}, (table) => {
    table.order = [];
    table.turn = -1;
    table.round = 0;
    return undefined;
  });
  routines.postSystemLine(COMBAT_END_LINE);
}

/** The one entry of an initiative result; a player's value goes to the game master. */
export function submitInitiative(token: ReadonlyToken | undefined, value: number): void {
  if (!token || !shownOrder().length) return;
  if (session.role === 'player') {
    const me = session.currentUser?.id;
    if (me && isOnline()) routines.broadcast('init', { u: me, id: token.id, v: value });
    return;
  }
  setInitiative(token.id, value);
}

export function setInitiative(id: number, value: number): void {
  if (!Number.isFinite(value) || !boardToken(id)) return;
  changeOrder({}, (table) => {
    const list = orderOf(table);
    let entry = list.find((e) => e.id === id);
    if (!entry) {
      entry = { id, v: null };
      list.push(entry);
    }
    const currentId = table.turn >= 0 ? list[table.turn]?.id : undefined;
    entry.v = value;
    sortInitiative(table);
    if (table.turn >= 0) table.turn = indexOfCombatant(list, currentId);
    else if (list.every((e) => e.v !== null)) return firstRoundBegins(table);
    return undefined;
  });
}

export function beginFirstRound(): void {
  changeOrder({}, firstRoundBegins);
}

/** Round 1 begins in a table being changed: the order announced, the first combatant's turn begun. */
function firstRoundBegins(table: TableState): number | undefined {
  sortInitiative(table);
  const list = orderOf(table);
  const first = list.findIndex((e) => e.v !== null);
  table.turn = first < 0 ? 0 : first;
  table.round = 1;
  const rolled = list
    .filter((e) => e.v !== null)
    .map((e) => `${escapeHtml(boardToken(e.id)?.name ?? '?')} <b>${e.v}</b>`)
    .join(', ');
  const late = notRolledNames(list);
  routines.postSystemLine(`<strong>Ordre d’initiative :</strong> ${rolled}.` + (late.length ? ` Pas encore lancé : ${escapeHtml(late.join(', '))}.` : ''));
  // The turn's starting cell is part of the table: saved with the turn, so players measure from it.
  return turnBegins(table);
}

/** Who stands in the order without a value, as players may know them (a hidden token is left out). */
function notRolledNames(list: readonly DeepReadonly<InitiativeEntry>[]): string[] {
  return list
    .filter((e) => e.v === null)
    .map((e) => boardToken(e.id))
    .filter((t): t is ReadonlyToken => !!t && !isDown(t) && !t.hidden)
    .map((t) => t.name);
}

/**
 * "Commencer" before everyone rolled: round 1 begins with whoever has a value. With nobody rolled,
 * the creatures roll at once, as the game master's group roll would (the card for him alone);
 * with no creature either, nothing begins and the game master is told who has not rolled.
 */
export function commenceCombat(): void {
  if (shownOrder().some((e) => e.v !== null)) {
    beginFirstRound();
    return;
  }
  const waiting = shownOrder()
    .map((e) => boardToken(e.id))
    .filter((t): t is ReadonlyToken => !!t && !isDown(t));
  const creatures = waiting.filter((t) => !t.pj);
  const begin = (): void => {
    if (state.turn < 0 && shownOrder().some((e) => e.v !== null)) beginFirstRound();
  };
  if (creatures.length && rollGroup({ kind: 'init', arg: '', title: 'Initiative', tokens: creatures, secret: true, then: begin })) return;
  const names = waiting.map((t) => t.name);
  showToast(
    names.length
      ? `Personne n’a encore lancé son initiative : ${names.join(', ')}. Attends leurs jets, ou clique sur leurs portraits pour lancer à leur place.`
      : 'Aucun combattant ne peut lancer son initiative : arrête le combat, ou remets quelqu’un debout.',
  );
}

export function nextTurn(): void {
  const list = shownOrder();
  if (!list.length) return;
  if (state.turn < 0) {
    commenceCombat();
    return;
  }
  const step = stepTurn(list, state.turn, state.round, (e) => {
    const token = boardToken(e.id);
    return e.v !== null && !!token && !isDown(token);
  });
  const current = boardToken(list[step.turn]?.id);
  changeOrder({ tokens: current ? [current.id] : [] }, (table) => {
    table.turn = step.turn;
    table.round = step.round;
    for (const round of step.newRounds) routines.postSystemLine(`<strong>Round ${round}</strong>`);
    const ticking = current && tokenToChange(table, current.id);
    if (ticking) routines.tickConditions(ticking);
    return turnBegins(table);
  });
}

/** The combatant at the turn of a table being changed begins it; its id, to be selected. */
function turnBegins(table: TableState): number | undefined {
  routines.markTurnStart();
  const token = boardToken(orderOf(table)[table.turn]?.id);
  if (!token) return undefined;
  routines.postSystemLine(`Au tour de <strong>${escapeHtml(token.name)}</strong>.`);
  return token.id;
}
