// The game master takes the sheets players stored while he was away (or that the change feed
// brings): each row once, then it is deleted. A row is an older, slower copy than a "mine", so it
// is dropped unapplied when a "mine" for that token came in just before.
import { ownsToken } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { isRecord } from '../model/repair';
import { backendClient } from './backend';
import { saveMergedChange } from './merge';
import { PLAYER_TOKEN_FIELDS } from './playerWrites';
import { copyCheckedFields, isTokenId } from './tokenFields';
import { findTokenAnywhere } from './tokenLists';

/** A row arriving this soon after a "mine" for its token is older than what was merged. */
export const ROW_AFTER_MINE_MS = 8_000;

interface PlayerTokenRow {
  token_id: number;
  owner: unknown;
  data: unknown;
  updated_at: string;
}

/** What deleting a row needs; whether it may be applied is checked apart. */
function isPlayerTokenRow(row: unknown): row is PlayerTokenRow {
  return isRecord(row) && isTokenId(row.token_id) && typeof row.updated_at === 'string';
}

async function readPendingRows(campaign: string): Promise<unknown[]> {
  const { data, error } = await backendClient!.from('player_tokens').select('token_id,owner,data,updated_at').eq('campaign', campaign);
  if (error) console.error(error);
  return Array.isArray(data) ? data : [];
}

/** Applies one row when it may; tells whether the table changed. */
function applyRow(row: PlayerTokenRow, now: number): boolean {
  const token = findTokenAnywhere(row.token_id);
  if (!token || typeof row.owner !== 'string' || !isRecord(row.data) || !ownsToken(token, row.owner)) return false;
  if (now - (NET.mineAt[token.id] ?? -Infinity) < ROW_AFTER_MINE_MS) return false;
  const changed = copyCheckedFields(token, row.data, PLAYER_TOKEN_FIELDS);
  if (changed && 'sheet' in row.data) routines.normalizeSheet(token);
  return changed;
}

/** `rows` from the change feed, or without any every pending row of the campaign (at open). */
export async function applyPlayerTokenRows(rows?: unknown[]): Promise<void> {
  const client = backendClient;
  const campaign = session.currentCampaign?.id;
  if (session.role !== 'gm' || !client || !campaign) return;
  const list = rows ?? (await readPendingRows(campaign));
  let changed = false;
  for (const row of list) {
    if (!isPlayerTokenRow(row)) continue;
    changed = applyRow(row, Date.now()) || changed;
    // Only rows not newer than this one go: a row written meanwhile is applied when it arrives.
    const { error } = await client
      .from('player_tokens')
      .delete()
      .eq('campaign', campaign)
      .eq('token_id', row.token_id)
      .lte('updated_at', row.updated_at);
    if (error) console.error(error);
  }
  if (changed) saveMergedChange();
}
