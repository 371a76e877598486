// The chat lines waiting to be sent, kept in the browser per campaign and user, so that a reload
// while the server is away loses none. Each line is added and removed on its own: two tabs of the
// same user keep each other's lines.
import { session } from '../core/session';
import { readStoredChatLine } from '../dice/storedChat';
import type { ChatMessage } from '../model/chat';
import { postedLine } from './chatRows';

export const QUEUED_CHAT_PREFIX = 'tb-chat-queue-';

/** Where this user's waiting lines of the open campaign are kept; null outside a campaign. */
export function queuedChatKey(): string | null {
  const campaign = session.currentCampaign?.id;
  const user = session.currentUser?.id;
  return campaign && user ? `${QUEUED_CHAT_PREFIX}${campaign}:${user}` : null;
}

function readKept(key: string): unknown[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(key) ?? '[]');
    return Array.isArray(stored) ? stored : [];
  } catch {
    return [];
  }
}

/** A line's posting time is its mark: the feed tells this user's lines apart by it too. */
const postTimeOf = (entry: unknown): unknown => (entry && typeof entry === 'object' ? (entry as { t?: unknown }).t : undefined);

/** False when the browser refused it: the line then waits in this page only. */
export function keepQueuedLine(line: ChatMessage): boolean {
  const key = queuedChatKey();
  if (!key) return false;
  try {
    localStorage.setItem(key, JSON.stringify([...readKept(key), postedLine(line)]));
    return true;
  } catch {
    return false;
  }
}

/** The line was sent or refused: no page sends it again. */
export function forgetQueuedLine(line: ChatMessage): void {
  const key = queuedChatKey();
  if (!key) return;
  try {
    const left = readKept(key).filter((entry) => postTimeOf(entry) !== line.t);
    if (left.length) localStorage.setItem(key, JSON.stringify(left));
    else localStorage.removeItem(key);
  } catch {
    // A storage that cannot be read keeps nothing to send twice.
  }
}

/** Whether the line is still kept: another tab of this user may have sent it meanwhile. */
export function isQueuedLineKept(line: ChatMessage): boolean {
  const key = queuedChatKey();
  return !!key && readKept(key).some((entry) => postTimeOf(entry) === line.t);
}

/** The lines an earlier page left waiting, each checked like any stored line. */
export function keptQueuedLines(): ChatMessage[] {
  const key = queuedChatKey();
  if (!key) return [];
  return readKept(key)
    .map(readStoredChatLine)
    .filter((line): line is ChatMessage => line !== null);
}
