// The game master takes a player's edits of his tokens ("mine"): only the fields the player
// changed and may change, only on tokens that player owns or shares, and not the effects the
// game master has just changed himself. Edits apply in the order the game master's table
// receives them; an edit it has already taken (sent again after a drop) is not applied twice,
// and the published table says up to which number each player's edits are in it.
import { ownsToken } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { changeTable } from '../core/table-changes';
import { isRecord } from '../model/repair';
import { applyEdit, copyEdits, touchesSheet, type FieldEdit } from './fieldEdits';
import { findTokenAnywhere, tokenAnywhereToChange } from './tokenLists';

export const MERGE_FIELDS = [
  'x', 'y', 'hp', 'max', 'conds', 'condT', 'sheet', 'img', 'imgSrc', 'crop', 'name', 'color', 'init', 'fx', 'alpha', 'dead',
  'auraR', 'auraC', 'size', 'rot', 'frame', 'frameK', 'thp',
] as const;
/** What the game master's effects box changes. */
export const EFFECT_FIELDS = ['fx', 'alpha', 'dead', 'auraR', 'auraC'] as const;
/** After the game master touched a token's effects, a player's copy leaves them alone this long. */
export const EFFECT_WINDOW_MS = 2_500;

/** Checked edits a player sent for one of the tokens he may change. */
export interface PlayerCopy {
  id: number;
  edits: FieldEdit[];
}

/** User id → the highest edit number of his that the table holds. */
const taken = new Map<string, number>();

/** What the published table holds of each player's edits, sent along with it. */
export function takenEdits(): Record<string, number> {
  return Object.fromEntries(taken);
}

/**
 * Of `user`'s copies, the edits the table does not hold yet (all of the older form, which has no
 * numbers); their numbers then count as held. Copies left without an edit are dropped.
 */
export function freshCopies(user: string, copies: readonly PlayerCopy[]): PlayerCopy[] {
  const held = taken.get(user) ?? -Infinity;
  const fresh = copies.map((copy) => ({ ...copy, edits: copy.edits.filter((e) => e.n === undefined || e.n > held) }));
  const top = Math.max(held, ...fresh.flatMap((copy) => copy.edits.map((e) => e.n ?? -Infinity)));
  if (top > -Infinity) taken.set(user, top);
  return fresh.filter((copy) => copy.edits.length);
}

/**
 * Applies players' copies as a received change. The game master keeps them with `save`: the
 * table is then saved as the baseline of the undo history, so his undo never takes them back.
 */
export function takePlayerCopies(copies: readonly PlayerCopy[], options: { save: boolean }): void {
  if (copies.length === 0) return;
  changeTable(
    { tokens: copies.map((copy) => copy.id), fog: true },
    (table) => {
      for (const copy of copies) {
        const target = tokenAnywhereToChange(table, copy.id);
        if (!target) continue;
        for (const edit of copy.edits) applyEdit(target, edit);
        if (touchesSheet(copy.edits)) routines.normalizeSheet(target);
      }
    },
    { origin: 'remote', save: options.save },
  );
}

/** A "mine" from `user`, its authenticated sender: only the tokens he owns or shares are taken. */
export function mergeMine(user: string, tokens: unknown): void {
  if (session.role !== 'gm' || !Array.isArray(tokens)) return;
  const now = Date.now();
  const copies: PlayerCopy[] = [];
  for (const copy of tokens) {
    if (!isRecord(copy)) continue;
    const target = findTokenAnywhere(copy.id);
    if (!target || !ownsToken(target, user)) continue;
    NET.mineAt[target.id] = now;
    copies.push({ id: target.id, edits: copyEdits(copy, MERGE_FIELDS) });
  }
  // An effect left alone still counts as answered: the player's page then shows the game master's.
  const kept = freshCopies(user, copies).map((copy) => {
    const effectWindow = now - (NET.gmTouch[copy.id] ?? -Infinity) < EFFECT_WINDOW_MS;
    return effectWindow ? { ...copy, edits: copy.edits.filter((e) => !EFFECT_FIELDS.includes(e.p[0] as never)) } : copy;
  });
  takePlayerCopies(kept, { save: true });
}
