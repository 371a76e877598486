// The game master takes the edits players stored while he was away (or that the change feed
// brings): each row once, then it is deleted. A row holds numbered edits, and those the table
// already took from a "mine" are not applied again. A row of the older whole-token form has no
// numbers: it is an older, slower copy than a "mine", so it is dropped unapplied when a "mine"
// for that token came in just before.
import { ownsToken } from '../core/helpers';
import { NET, session } from '../core/session';
import { isRecord } from '../model/repair';
import { backendClient } from './backend';
import { copyEdits } from './fieldEdits';
import { freshCopies, takePlayerCopies, type PlayerCopy } from './merge';
import { PLAYER_TOKEN_FIELDS } from './playerWrites';
import { isTokenId } from './tokenFields';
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

/** What the rows of one author change, once each: nothing from a row that may not be applied. */
function rowsCopies(owner: string, rows: readonly PlayerTokenRow[], now: number): PlayerCopy[] {
  const copies: PlayerCopy[] = [];
  for (const row of rows) {
    const token = findTokenAnywhere(row.token_id);
    if (!token || !isRecord(row.data) || !ownsToken(token, owner)) continue;
    const whole = !Object.hasOwn(row.data, 'set');
    if (whole && now - (NET.mineAt[token.id] ?? -Infinity) < ROW_AFTER_MINE_MS) continue;
    copies.push({ id: token.id, edits: copyEdits(row.data, PLAYER_TOKEN_FIELDS) });
  }
  return freshCopies(owner, copies);
}

function byOwner(rows: readonly PlayerTokenRow[]): Map<string, PlayerTokenRow[]> {
  const groups = new Map<string, PlayerTokenRow[]>();
  for (const row of rows) if (typeof row.owner === 'string') groups.set(row.owner, [...(groups.get(row.owner) ?? []), row]);
  return groups;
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
  takePlayerCopies([...byOwner(pending)].flatMap(([owner, rows]) => rowsCopies(owner, rows, now)), { save: true });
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
