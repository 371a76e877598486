// The initiative order's arithmetic, apart from the page: sorting and stepping through turns.
import type { InitiativeEntry } from '../model/initiative';

/**
 * Rolled entries first, higher values first; ties by the higher tie-break (the DEX modifier under
 * D&D), then in their previous order. Sorts in place: the scene entry shares the list.
 */
export function sortOrder(order: InitiativeEntry[], tieBreak: (id: number) => number): InitiativeEntry[] {
  const ranked = order.map((entry, at) => ({ entry, at, tie: entry.v === null ? 0 : tieBreak(entry.id) }));
  ranked.sort((a, b) => {
    const av = a.entry.v;
    const bv = b.entry.v;
    if (av === null || bv === null) return av === bv ? a.at - b.at : av === null ? 1 : -1;
    return bv - av || b.tie - a.tie || a.at - b.at;
  });
  order.splice(0, order.length, ...ranked.map((r) => r.entry));
  return order;
}

export interface TurnStep {
  turn: number;
  round: number;
  /** The rounds begun on the way, each announced. */
  newRounds: number[];
}

/**
 * Advances once at least and at most n + 1 times, skipping entries that cannot play; when nobody
 * can, the turn rests where the bound stopped it, every wrap on the way counted as a round.
 */
export function stepTurn(order: readonly InitiativeEntry[], turn: number, round: number, canPlay: (entry: InitiativeEntry) => boolean): TurnStep {
  const n = order.length;
  const newRounds: number[] = [];
  if (!n) return { turn: -1, round, newRounds };
  let at = turn;
  let r = round;
  for (let step = 0; step <= n; step++) {
    at++;
    if (at >= n) {
      at = 0;
      r++;
      newRounds.push(r);
    }
    if (canPlay(order[at])) break;
  }
  return { turn: at, round: r, newRounds };
}

/** Where the remembered combatant now stands; 0 when it left the order. */
export function indexOfCombatant(order: readonly InitiativeEntry[], id: number | undefined): number {
  if (id === undefined) return 0;
  const at = order.findIndex((e) => e.id === id);
  return at < 0 ? 0 : at;
}

/** "1 combattant doit lancer", "3 combattants doivent lancer", or everyone ready. */
export function waitingLabel(missing: number): string {
  if (missing === 0) return 'Tout le monde est prêt';
  const many = missing > 1;
  return `${missing} combattant${many ? 's' : ''} doi${many ? 'vent' : 't'} lancer`;
}
