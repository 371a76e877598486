// The online chat: each line is a row of the campaign's messages, shown (to its author too) when
// the insert feed brings it back.
import { escapeHtml, ownsToken, type ReadonlyToken } from '../core/helpers';
import { NO_ANSWER_TEXT, OUTDATED_SERVER_TEXT, serverErrorText } from '../common/errorTexts';
import { routines } from '../core/routines';
import { reducedMotion } from '../core/state';
import { NET, session } from '../core/session';
import { appendToFeed } from '../dice/chatFeed';
import { animateDiceRoll } from '../dice/diceThrow';
import { chat } from '../dice/feedState';
import { DEFAULT_SPEAKER_COLOR } from '../dice/chatCards';
import { readStoredChatLine } from '../dice/storedChat';
import type { ChatMessage } from '../model/chat';
import { backendClient } from './backend';
import { clearChatLog } from './channelEvents';
import { DEFAULT_MEMBER_NAME } from './members';

const RECENT_MESSAGES = 150;
/** Lines kept in memory online; the oldest go first. */
export const ONLINE_CHAT_LIMIT = 200;
const GROUP_ROLL_DICE_SOUND = 3;

export interface MessageRow {
  id?: unknown;
  author?: unknown;
  data?: unknown;
  created_at?: unknown;
  /** The author's profile name, which the spectator's procedure gives: a spectator has no members list. */
  author_name?: unknown;
}

/** The name a line shows under when it may not speak as the character it names. */
function authorName(row: MessageRow, author: string): string {
  const member = NET.members.find((m) => m.user_id === author)?.name;
  if (member) return member;
  return typeof row.author_name === 'string' && row.author_name ? row.author_name : DEFAULT_MEMBER_NAME;
}

/** The character a line speaks as, when its author owns or co-owns it. */
function ownCharacter(sp: ChatMessage['sp'], author: string): ReadonlyToken | undefined {
  const token = typeof sp?.sid === 'number' ? routines.findTokenAnywhere(sp.sid) : undefined;
  return ownsToken(token, author) ? token : undefined;
}

/**
 * A row as the feed shows it. Its data was written by any member, so it is read like a stored
 * line (each field checked); the posting time falls back to the row's insertion time.
 */
export function messageOfRow(row: MessageRow): ChatMessage | null {
  if (typeof row.id !== 'number' || !row.data || typeof row.data !== 'object') return null;
  const data = row.data as Record<string, unknown>;
  const inserted = typeof row.created_at === 'string' ? Date.parse(row.created_at) : NaN;
  const t = Number.isSafeInteger(data.t) && (data.t as number) >= 0 ? data.t : Number.isFinite(inserted) ? inserted : 0;
  const line = readStoredChatLine({ ...data, t });
  if (!line) return null;
  line._id = row.id;
  if (typeof row.author === 'string') {
    line._a = row.author;
    // A line without a speaker shows as the game master's, and one naming a character wears its
    // portrait: anyone else's shows under its author's own name unless the character is his.
    const gm = session.currentCampaign?.gm;
    const character = gm && row.author !== gm ? ownCharacter(line.sp, row.author) : undefined;
    if (character && line.sp) line.sp.name = character.name;
    else if (gm && row.author !== gm) {
      line.sp = { sid: null, name: authorName(row, row.author), color: DEFAULT_SPEAKER_COLOR };
    }
  }
  return line;
}

export async function loadRecentMessages(): Promise<ChatMessage[]> {
  const campaignId = session.currentCampaign?.id;
  if (!backendClient || !campaignId) return [];
  const { data, error } = await backendClient
    .from('messages')
    .select('id,author,data,created_at')
    .eq('campaign', campaignId)
    .order('id', { ascending: false })
    .limit(RECENT_MESSAGES);
  if (error) {
    console.error(error);
    return [];
  }
  return ((data ?? []) as MessageRow[])
    .reverse()
    .map(messageOfRow)
    .filter((line): line is ChatMessage => line !== null);
}

/** What became of an insert: the server's refusal, or whether the server could not be reached at all. */
export interface InsertResult {
  error: string | null;
  unreachable: boolean;
}

/** The line as its row holds it: what the page notes on it for itself stays out. */
export function postedLine(message: ChatMessage): ChatMessage {
  const { _id: _row, _a: _author, _q: _waiting, ...data } = message;
  return data;
}

export async function insertMessageRow(message: ChatMessage): Promise<InsertResult> {
  const campaignId = session.currentCampaign?.id;
  const author = session.currentUser?.id;
  if (!backendClient || !campaignId || !author) return { error: NO_ANSWER_TEXT, unreachable: false };
  const data = postedLine(message);
  const to = Array.isArray(message.to) && message.to.length ? message.to : null;
  const { error, status } = await backendClient.from('messages').insert({ campaign: campaignId, author, data, to_users: to });
  // The client answers status 0 when the request never got an answer (no network, server down).
  return { error: error ? serverErrorText(error, status) : null, unreachable: !!error && status === 0 };
}

/**
 * Adds a row's line to the feed; false when it was there already. A line this page wrote before
 * it could reach the server is shown from then on, and its row takes its place.
 */
function takeLine(line: ChatMessage): boolean {
  if (chat.some((entry) => entry._id === line._id)) return false;
  const local = chat.findIndex((entry) => entry._id === undefined && entry._a !== undefined && entry._a === line._a && entry.t === line.t);
  if (local >= 0) {
    chat[local] = line;
    routines.renderFeed();
    return false;
  }
  chat.push(line);
  if (chat.length > ONLINE_CHAT_LIMIT) chat.splice(0, chat.length - ONLINE_CHAT_LIMIT);
  appendToFeed(line);
  return true;
}

export function receiveMessageRow(row: MessageRow): void {
  const line = messageOfRow(row);
  if (!line || chat.some((entry) => entry._id === line._id)) return;
  const fromOther = line._a !== session.currentUser?.id;
  if (fromOther && line.type === 'roll' && !reducedMotion) {
    animateDiceRoll(
      (line.parts ?? []).flatMap((part) => part.dice),
      () => undefined,
    );
  }
  if (fromOther && line.type === 'groll') routines.playDiceSound(GROUP_ROLL_DICE_SOUND);
  takeLine(line);
}

/** The rows written while the channel was down, which its feed never brought. */
export async function catchUpMessages(): Promise<void> {
  for (const line of await loadRecentMessages()) takeLine(line);
}

export async function deleteChatRow(rowId: number): Promise<{ error: string | null; deleted: number }> {
  if (!backendClient) return { error: NO_ANSWER_TEXT, deleted: 0 };
  const { data, error, status } = await backendClient.from('messages').delete().eq('id', rowId).select('id');
  if (error) return { error: serverErrorText(error, status), deleted: 0 };
  return { error: null, deleted: Array.isArray(data) ? data.length : 0 };
}

export const CLEAR_FAILED_TEXT = 'Impossible d’effacer la discussion : ';
const CLEAR_SCRIPT_TEXT = 'le serveur n’est pas à jour : le MJ doit lancer supabase/migration-011.sql.';
const NOT_GM_TEXT = 'seul le maître du jeu de la campagne peut l’effacer.';

/** Why the chat was not cleared, or null once every line of the campaign is gone for everyone. */
async function deleteCampaignLines(campaignId: string): Promise<string | null> {
  if (!backendClient) return NO_ANSWER_TEXT;
  // A procedure rather than a delete on the table: the row rules only reach the lines the game
  // master may read, and a whisper between two players would come back at the next load.
  const { data, error, status } = await backendClient.rpc('clear_chat', { c: campaignId });
  if (!error) return typeof data === 'number' ? null : CLEAR_SCRIPT_TEXT;
  const text = serverErrorText(error, status);
  return text === OUTDATED_SERVER_TEXT ? CLEAR_SCRIPT_TEXT : text;
}

/** The game master's clearing: null once done, else the failure as the chat line shows it. */
export async function clearOnlineChat(): Promise<string | null> {
  const campaignId = session.currentCampaign?.id;
  const failure = session.role !== 'gm' || !campaignId ? NOT_GM_TEXT : await deleteCampaignLines(campaignId);
  if (failure) {
    routines.showSystemLine(CLEAR_FAILED_TEXT + escapeHtml(failure));
    return failure;
  }
  clearChatLog();
  routines.broadcast('chatclear', {});
  return null;
}
