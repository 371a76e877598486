// The game master takes a player's copy of his tokens ("mine"): only the fields a player may
// change, only on tokens that player owns or shares, and not the effects the game master has
// just changed himself.
import { ownsToken } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { changeTable } from '../core/table-changes';
import { isRecord } from '../model/repair';
import type { Token } from '../model/token';
import { checkedFields } from './tokenFields';
import { findTokenAnywhere, tokenAnywhereToChange } from './tokenLists';

export const MERGE_FIELDS = [
  'x', 'y', 'hp', 'max', 'conds', 'condT', 'sheet', 'img', 'imgSrc', 'crop', 'name', 'color', 'init', 'fx', 'alpha', 'dead',
  'auraR', 'auraC', 'size', 'rot', 'frame', 'frameK', 'thp',
] as const;
/** What the game master's effects box changes. */
export const EFFECT_FIELDS = ['fx', 'alpha', 'dead', 'auraR', 'auraC'] as const;
/** After the game master touched a token's effects, a player's copy leaves them alone this long. */
export const EFFECT_WINDOW_MS = 2_500;

const WITHOUT_EFFECTS = MERGE_FIELDS.filter((field) => !(EFFECT_FIELDS as readonly string[]).includes(field));

/** Checked fields a player sent for one of the tokens he may change. */
export interface PlayerCopy {
  id: number;
  fields: Partial<Token>;
  /** The copy holds a sheet: the table's rules repair it once in place. */
  sheet: boolean;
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
        Object.assign(target, copy.fields);
        if (copy.sheet) routines.normalizeSheet(target);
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
    const effectWindow = now - (NET.gmTouch[target.id] ?? -Infinity) < EFFECT_WINDOW_MS;
    const fields = checkedFields(copy, effectWindow ? WITHOUT_EFFECTS : MERGE_FIELDS);
    copies.push({ id: target.id, fields, sheet: 'sheet' in fields });
  }
  takePlayerCopies(copies, { save: true });
}
