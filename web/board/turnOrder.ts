// A token leaving the initiative order without taking the turn away from whoever plays.
import { state } from '../core/state';

/** Indexes kept and the new turn: the same combatant plays, or the next one when it was the one leaving. */
export function orderWithout(order: readonly { id: number }[], turn: number, id: number): { kept: number[]; turn: number } {
  const kept: number[] = [];
  let next = turn;
  order.forEach((entry, i) => {
    if (entry.id !== id) kept.push(i);
    else if (i < turn) next--;
  });
  if (!kept.length) return { kept, turn: -1 };
  if (next >= kept.length) next = 0;
  return { kept, turn: next };
}

/**
 * Takes the token out of the displayed scene's order, in place (the scene entry shares the list);
 * the combat ends with its last combatant.
 */
export function removeFromOrder(id: number): void {
  const order = Array.isArray(state.order) ? state.order : [];
  const { kept, turn } = orderWithout(order, state.turn, id);
  if (kept.length === order.length) return;
  const entries = kept.map((i) => order[i]);
  order.splice(0, order.length, ...entries);
  state.turn = turn;
  if (!entries.length) state.round = 0;
}
