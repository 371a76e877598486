// A player's save online: his tokens go to the game master at once ("mine"), and a few seconds
// after his last change the sheets of the tokens he owns are stored as rows, so a game master
// who is away finds them when he comes back. A row never carries a position.
import { escapeHtml, getOwnTokens, getRoster, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { state } from '../core/state';
import { isRecord } from '../model/repair';
import { backendClient } from './backend';
import { serverErrorText } from '../common/errorTexts';
import { takePlayerCopies, type PlayerCopy } from './merge';
import { checkedFields, isTokenId } from './tokenFields';

export const MINE_DELAY_MS = 150;
export const ROW_DELAY_MS = 4_000;
export const PLAYER_TOKEN_FIELDS = ['sheet', 'hp', 'max', 'thp', 'conds', 'img', 'imgSrc', 'crop', 'name', 'color'] as const;
export const ROW_FAILURE_LINE = 'Ta fiche n’a pas pu être enregistrée : ';

let mineTimer: ReturnType<typeof setTimeout> | null = null;
let rowTimer: ReturnType<typeof setTimeout> | null = null;
/** The rows as last stored: an unchanged sheet is not written again. */
let lastPlayerTokensJson = '';

function isActivePlayer(): boolean {
  return session.role === 'player' && !session.spectator && !!session.currentUser;
}

/** The player's save: no undo step and no browser storage, only what the others need. */
export function persistOnline(_serialized: string): void {
  if (!isActivePlayer()) return;
  NET.lastLocalEdit = Date.now();
  if (mineTimer === null) {
    mineTimer = setTimeout(() => {
      mineTimer = null;
      broadcastMine();
    }, MINE_DELAY_MS);
  }
  schedulePlayerTokenWrite();
}

export function broadcastMine(): void {
  if (!isActivePlayer()) return;
  routines.broadcast('mine', { u: session.currentUser!.id, tokens: getOwnTokens() });
}

function rowData(token: ReadonlyToken): Record<string, unknown> {
  const data: Record<string, unknown> = {};
  for (const field of PLAYER_TOKEN_FIELDS) if (token[field] !== undefined) data[field] = token[field];
  return data;
}

/** Only the owner writes rows: a co-owner's changes reach the game master through "mine" alone. */
function ownedRows(userId: string): [number, Record<string, unknown>][] {
  return [...state.tokens, ...getRoster()].filter((token) => token.owner === userId).map((token) => [token.id, rowData(token)]);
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

/** At open: this player's rows the game master has not taken yet are his latest sheets. */
export async function applyOwnPlayerTokenRows(): Promise<void> {
  const client = backendClient;
  const campaign = session.currentCampaign?.id;
  const user = session.currentUser?.id;
  if (!client || !campaign || !user || !isActivePlayer()) return;
  const { data, error } = await client.from('player_tokens').select('token_id,data').eq('campaign', campaign).eq('owner', user);
  if (error || !Array.isArray(data)) {
    if (error) console.error(error);
    return;
  }
  const own = getOwnTokens();
  const copies: PlayerCopy[] = [];
  for (const row of data as unknown[]) {
    if (!isRecord(row) || !isTokenId(row.token_id) || !isRecord(row.data)) continue;
    const token = own.find((candidate) => candidate.id === row.token_id);
    const fields = checkedFields(row.data, PLAYER_TOKEN_FIELDS);
    if (token && Object.keys(fields).length) copies.push({ id: token.id, fields, sheet: 'sheet' in fields });
  }
  // His own edits, back from the server: nothing to send again.
  takePlayerCopies(copies, { save: false });
}
