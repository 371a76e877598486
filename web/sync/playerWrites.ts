// A player's save online: what he changed on his tokens goes to the game master at once ("mine")
// and again, less and less often, until the game master's table holds it; a few seconds after
// his last change, what is still not held of the tokens he owns is stored as rows, so that a
// game master who is away finds it when he comes back. A row never carries a position.
import { escapeHtml, getOwnTokens, getRoster } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { state } from '../core/state';
import { changeTable } from '../core/table-changes';
import { isRecord } from '../model/repair';
import { backendClient } from './backend';
import { serverErrorText } from '../common/errorTexts';
import { copyEdits } from './fieldEdits';
import { takePlayerCopies, type PlayerCopy } from './merge';
import {
  acknowledgeOwnEdits, editedTokens, hasOwnEdits, layOwnEdits, loadOwnEdits, noteOwnEdits, restoreOwnEdits, takeOwnSnapshot,
} from './ownEdits';
import { isTokenId } from './tokenFields';

export const MINE_DELAY_MS = 150;
export const ROW_DELAY_MS = 4_000;
/** Edits not yet held are sent again after this, then twice as late each time, up to the most. */
export const RESEND_FIRST_MS = 1_000;
export const RESEND_MOST_MS = 15_000;
/** A table not holding edits sent this recently may have left before they arrived: no need to send them again. */
export const ANSWER_LAG_MS = 500;
export const PLAYER_TOKEN_FIELDS = ['sheet', 'hp', 'max', 'thp', 'conds', 'img', 'imgSrc', 'crop', 'name', 'color'] as const;
export const ROW_FAILURE_LINE = 'Ta fiche n’a pas pu être enregistrée : ';

let mineTimer: ReturnType<typeof setTimeout> | null = null;
let rowTimer: ReturnType<typeof setTimeout> | null = null;
let resendTimer: ReturnType<typeof setTimeout> | null = null;
let resendWait = RESEND_FIRST_MS;
let lastSent = -Infinity;
/** The rows as last stored: unchanged edits are not written again. */
let lastPlayerTokensJson = '';

function isActivePlayer(): boolean {
  return session.role === 'player' && !session.spectator && !!session.currentUser;
}

/** The player's save: no undo step and no table in the browser, only what the others need. */
export function persistOnline(_serialized: string): void {
  if (!isActivePlayer() || !noteOwnEdits()) return;
  resendWait = RESEND_FIRST_MS;
  if (mineTimer === null) {
    mineTimer = setTimeout(() => {
      mineTimer = null;
      broadcastMine();
    }, MINE_DELAY_MS);
  }
  schedulePlayerTokenWrite();
}

function scheduleResend(): void {
  if (resendTimer !== null) clearTimeout(resendTimer);
  resendTimer = setTimeout(() => {
    resendTimer = null;
    resendWait = Math.min(resendWait * 2, RESEND_MOST_MS);
    broadcastMine();
  }, resendWait);
}

/** Sends the edits the game master's table does not hold yet, and again later while it still does not. */
export function broadcastMine(): void {
  if (!isActivePlayer() || !hasOwnEdits()) return;
  lastSent = Date.now();
  routines.broadcast('mine', { u: session.currentUser!.id, tokens: editedTokens() });
  scheduleResend();
}

/**
 * A table the game master published says which of this player's edits it holds. Those still
 * missing from it went astray (a drop, a game master who just came back): they go again at once.
 */
export function takeAnswer(taken: unknown): void {
  if (!isActivePlayer()) return;
  acknowledgeOwnEdits(taken);
  if (!hasOwnEdits()) {
    if (resendTimer !== null) clearTimeout(resendTimer);
    resendTimer = null;
    resendWait = RESEND_FIRST_MS;
  } else if (Date.now() - lastSent >= ANSWER_LAG_MS) {
    broadcastMine();
  }
}

/** Only the owner writes rows: a co-owner's changes reach the game master through "mine" alone. */
function ownedRows(userId: string): [number, Record<string, unknown>][] {
  const owned = new Set([...state.tokens, ...getRoster()].filter((token) => token.owner === userId).map((token) => token.id));
  return editedTokens(PLAYER_TOKEN_FIELDS)
    .filter((token) => owned.has(token.id))
    .map((token) => [token.id, { set: token.set }]);
}

async function writePlayerTokenRows(): Promise<void> {
  const client = backendClient;
  const campaign = session.currentCampaign?.id;
  const user = session.currentUser?.id;
  if (!client || !campaign || !user || !isActivePlayer()) return;
  const rows = ownedRows(user);
  const text = JSON.stringify(rows);
  if (rows.length === 0 || text === lastPlayerTokensJson) return;
  const time = new Date().toISOString();
  let error: unknown = null;
  try {
    ({ error } = await client.from('player_tokens').upsert(
      rows.map(([tokenId, data]) => ({ campaign, token_id: tokenId, owner: user, data, updated_at: time })),
      { onConflict: 'campaign,token_id' },
    ));
  } catch (thrown) {
    error = thrown;
  }
  if (!error) {
    lastPlayerTokensJson = text;
    return;
  }
  console.error(error);
  // The edits stay in the browser meanwhile; the rows are tried again.
  schedulePlayerTokenWrite();
  if (NET.ptWarned) return;
  NET.ptWarned = true;
  routines.showSystemLine(ROW_FAILURE_LINE + escapeHtml(serverErrorText(error)));
}

export function schedulePlayerTokenWrite(): void {
  if (rowTimer !== null) clearTimeout(rowTimer);
  rowTimer = setTimeout(() => {
    rowTimer = null;
    void writePlayerTokenRows();
  }, ROW_DELAY_MS);
}

/**
 * At open: this player's edits the game master has not taken yet, kept by this browser or stored
 * as rows, laid over the loaded table and sent again. A row of the older whole-token form holds
 * his latest sheets: they are shown, not sent again.
 */
export async function applyOwnPlayerTokenRows(): Promise<void> {
  const client = backendClient;
  const campaign = session.currentCampaign?.id;
  const user = session.currentUser?.id;
  if (!client || !campaign || !user || !isActivePlayer()) return;
  loadOwnEdits();
  const { data, error } = await client.from('player_tokens').select('token_id,data').eq('campaign', campaign).eq('owner', user);
  if (error) console.error(error);
  const own = getOwnTokens();
  const wholeCopies: PlayerCopy[] = [];
  for (const row of Array.isArray(data) ? (data as unknown[]) : []) {
    if (!isRecord(row) || !isTokenId(row.token_id) || !isRecord(row.data)) continue;
    if (Object.hasOwn(row.data, 'set')) restoreOwnEdits(row.token_id, row.data.set);
    else if (own.some((token) => token.id === row.token_id)) wholeCopies.push({ id: row.token_id, edits: copyEdits(row.data, PLAYER_TOKEN_FIELDS) });
  }
  takePlayerCopies(wholeCopies, { save: false });
  changeTable({ tokens: 'all' }, layOwnEdits, { origin: 'remote' });
  takeOwnSnapshot();
  broadcastMine();
}
