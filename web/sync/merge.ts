// The game master takes a player's copy of his tokens ("mine"): only the fields a player may
// change, only on tokens that player owns or shares, and not the effects the game master has
// just changed himself.
import { ownsToken } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { announceChange } from '../core/table-changes';
import { undoHistory } from '../core/undo';
import { isRecord } from '../model/repair';
import { scheduleSideRefresh } from './sideRefresh';
import { copyCheckedFields } from './tokenFields';
import { findTokenAnywhere } from './tokenLists';

export const MERGE_FIELDS = [
  'x', 'y', 'hp', 'max', 'conds', 'condT', 'sheet', 'img', 'imgSrc', 'crop', 'name', 'color', 'init', 'fx', 'alpha', 'dead',
  'auraR', 'auraC', 'size', 'rot', 'frame', 'frameK', 'thp',
] as const;
/** What the game master's effects box changes. */
export const EFFECT_FIELDS = ['fx', 'alpha', 'dead', 'auraR', 'auraC'] as const;
/** After the game master touched a token's effects, a player's copy leaves them alone this long. */
export const EFFECT_WINDOW_MS = 2_500;

const WITHOUT_EFFECTS = MERGE_FIELDS.filter((field) => !(EFFECT_FIELDS as readonly string[]).includes(field));

/**
 * Saves what players changed: the fog and side column follow, and the undo baseline moves
 * without a step, so the game master's undo never takes a player's change back.
 */
export function saveMergedChange(): void {
  announceChange({ fog: true });
  scheduleSideRefresh();
  undoHistory.remote = true;
  try {
    routines.doSave();
  } finally {
    undoHistory.remote = false;
  }
}

/** A "mine" from `user`, its authenticated sender: only the tokens he owns or shares are taken. */
export function mergeMine(user: string, tokens: unknown): void {
  if (session.role !== 'gm' || !Array.isArray(tokens)) return;
  const now = Date.now();
  let merged = false;
  for (const copy of tokens) {
    if (!isRecord(copy)) continue;
    const target = findTokenAnywhere(copy.id);
    if (!target || !ownsToken(target, user)) continue;
    NET.mineAt[target.id] = now;
    const effectWindow = now - (NET.gmTouch[target.id] ?? -Infinity) < EFFECT_WINDOW_MS;
    if (copyCheckedFields(target, copy, effectWindow ? WITHOUT_EFFECTS : MERGE_FIELDS) && 'sheet' in copy) {
      routines.normalizeSheet(target);
    }
    merged = true;
  }
  if (merged) saveMergedChange();
}
