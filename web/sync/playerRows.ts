// The game master takes the sheets players stored while he was away (or that the change feed
// brings): each row once, then it is deleted. A row is an older, slower copy than a "mine", so it
// is dropped unapplied when a "mine" for that token came in just before.
import { ownsToken } from '../core/helpers';
import { NET, session } from '../core/session';
import { isRecord } from '../model/repair';
import { backendClient } from './backend';
import { takePlayerCopies, type PlayerCopy } from './merge';
import { PLAYER_TOKEN_FIELDS } from './playerWrites';
import { checkedFields, isTokenId } from './tokenFields';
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

/** What one row changes when it may be applied; null when it may not or changes nothing. */
function rowCopy(row: PlayerTokenRow, now: number): PlayerCopy | null {
  const token = findTokenAnywhere(row.token_id);
  if (!token || typeof row.owner !== 'string' || !isRecord(row.data) || !ownsToken(token, row.owner)) return null;
  if (now - (NET.mineAt[token.id] ?? -Infinity) < ROW_AFTER_MINE_MS) return null;
  const fields = checkedFields(row.data, PLAYER_TOKEN_FIELDS);
  return Object.keys(fields).length ? { id: token.id, fields, sheet: 'sheet' in fields } : null;
}

/**
 * `rows` from the change feed, or without any every pending row of the campaign (at open). They
 * are applied together before any is deleted: a "mine" arriving meanwhile is newer, and wins.
 */
export async function applyPlayerTokenRows(rows?: unknown[]): Promise<void> {
  const client = backendClient;
  const campaign = session.currentCampaign?.id;
  if (session.role !== 'gm' || !client || !campaign) return;
  const pending = (rows ?? (await readPendingRows(campaign))).filter(isPlayerTokenRow);
  const now = Date.now();
  takePlayerCopies(pending.map((row) => rowCopy(row, now)).filter((copy): copy is PlayerCopy => copy !== null), { save: true });
  for (const row of pending) {
    // Only rows not newer than this one go: a row written meanwhile is applied when it arrives.
    const { error } = await client
      .from('player_tokens')
      .delete()
      .eq('campaign', campaign)
      .eq('token_id', row.token_id)
      .lte('updated_at', row.updated_at);
    if (error) console.error(error);
  }
}
