// A token leaving the initiative order without taking the turn away from whoever plays.
import { changeTable } from '../core/table-changes';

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
 * the combat ends with its last combatant. Called while a token leaves, it joins that change.
 */
export function removeFromOrder(id: number): void {
  changeTable({ order: true }, (table) => {
    const order = Array.isArray(table.order) ? table.order : [];
    const { kept, turn } = orderWithout(order, table.turn, id);
    if (kept.length === order.length) return;
    const entries = kept.map((i) => order[i]);
    order.splice(0, order.length, ...entries);
    table.turn = turn;
    if (!entries.length) table.round = 0;
  });
}
