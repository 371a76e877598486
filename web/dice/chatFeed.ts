// Posting to the chat and showing the feed. Offline every line is appended at once and kept in
// browser storage; online it goes to the backend and shows when its row comes back.
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { chat, chatChoices, CHAT_STORAGE_KEY, OFFLINE_CHAT_LIMIT } from './feedState';
import { messageHtml } from './messageHtml';
import { readStoredChat } from './storedChat';
import { isOnline, speakerFor, whisperRecipients } from './speakers';
import type { ChatMessage } from './types';
import { showToast } from '../core/toast';
import { markFreshMessage } from '../core/layout';

const CRIT_SOUND_DELAY_MS = 150;
export const NOT_SENT_TEXT = 'Message non envoyé : ';
export const CHAT_CLEARED_LINE = 'La discussion a été effacée.';
export const STORAGE_FAILURE_LINE = 'Stockage du navigateur plein : la discussion n’est plus sauvegardée.';
let lastPostTime = 0;
let storageFailureShown = false;

/**
 * The posting time; it also names the line in the feed, so two lines posted in the same
 * millisecond still get distinct, increasing times.
 */
function nextPostTime(): number {
  lastPostTime = Math.max(Date.now(), lastPostTime + 1);
  return lastPostTime;
}

/**
 * Who a card posted later (once its dice land) goes to: the whisper target chosen when it was
 * rolled, so that switching the target during the throw neither reveals a secret roll nor hides
 * a public one. An empty list keeps the card public.
 */
export function recipientsAtRoll(): Pick<ChatMessage, 'to' | 'toNames'> {
  if (!isOnline()) return {};
  const recipients = whisperRecipients();
  return recipients ? { to: recipients.to, toNames: recipients.names } : { to: [] };
}

/** Resolves to true once the line is posted (offline) or stored by the backend (online). */
export async function postChatMessage(message: ChatMessage): Promise<boolean> {
  if (session.spectator) {
    showToast('Mode spectateur : lecture seule');
    return false;
  }
  message.t ??= nextPostTime();
  if (isOnline()) {
    if (message.type !== 'sys' && message.to == null) {
      const recipients = whisperRecipients();
      if (recipients) {
        message.to = recipients.to;
        message.toNames = recipients.names;
      }
    }
    const error = await routines.sendChatRow(message);
    if (error === null) return true;
    showSystemLine(NOT_SENT_TEXT + escapeHtml(error));
    return false;
  }
  chat.push(message);
  // The feed shows what is kept: a line dropped from the list leaves the feed too.
  while (chat.length > OFFLINE_CHAT_LIMIT) feedElementOf(chat.shift()!)?.remove();
  appendToFeed(message);
  saveLocalChat();
  return true;
}

export function showSystemLine(html: string): void {
  const message: ChatMessage = { type: 'sys', html };
  if (!isOnline()) {
    void postChatMessage(message);
    return;
  }
  message.t = nextPostTime();
  chat.push(message);
  appendToFeed(message);
}

export function postSystemLine(html: string): void {
  void postChatMessage({ type: 'sys', html });
}

/** A row from a player must not take over everybody's screen: only the game master's images open the viewer. */
function isGameMasterImage(message: ChatMessage): boolean {
  if (!isOnline()) return true;
  if (message._a === undefined) return false;
  return routines.chatMembers().some((m) => m.id === message._a && m.role === 'gm');
}

export function appendToFeed(message: ChatMessage): void {
  const feed = queryElement('#feed');
  if (!feed) return;
  feed.insertAdjacentHTML('beforeend', messageHtml(message));
  const element = feed.lastElementChild;
  feed.scrollTop = feed.scrollHeight;
  if (!element) return;
  markFreshMessage(element);
  routines.fillImageThumbs(element);
  if (message.type === 'img' && message.key && isGameMasterImage(message)) {
    routines.openImageViewer(String(message.key), String(message.title ?? ''));
  }
  const first = message.type === 'roll' ? message.parts?.[0] : undefined;
  if (first) {
    const kind = first.nat === 20 || message.outcome === 'crit' ? 'crit' : first.nat === 1 || message.outcome === 'fumble' ? 'fumble' : null;
    if (kind) setTimeout(() => routines.playCritSound(kind), CRIT_SOUND_DELAY_MS);
  }
}

export function renderFeed(): void {
  const feed = queryElement('#feed');
  if (!feed) return;
  feed.innerHTML = chat.map(messageHtml).join('');
  feed.scrollTop = feed.scrollHeight;
  routines.fillImageThumbs(feed);
}

function feedElementOf(message: ChatMessage): HTMLElement | undefined {
  return Array.from(document.querySelectorAll<HTMLElement>('#feed [data-ct]')).find((el) => el.dataset.ct === String(message.t));
}

export function removeChatEntry(rowId: number | undefined, time: number | undefined): void {
  const index = chat.findIndex((m) => (rowId !== undefined ? m._id === rowId : m.t === time));
  if (index < 0) return;
  const [removed] = chat.splice(index, 1);
  const element = feedElementOf(removed);
  if (element) element.remove();
  else routines.renderFeed();
}

export function saveLocalChat(): void {
  try {
    localStorage.setItem(CHAT_STORAGE_KEY, JSON.stringify(chat));
    storageFailureShown = false;
  } catch {
    // A full or refused storage keeps the chat shown; it only loses the copy. Said once, not
    // after every line, until a write succeeds again.
    if (storageFailureShown) return;
    storageFailureShown = true;
    showSystemLine(STORAGE_FAILURE_LINE);
  }
}

/** Local mode's start: the stored list (an unreadable one reads empty); returns how many lines came back. */
export function loadLocalChat(): number {
  let stored: unknown = [];
  try {
    stored = JSON.parse(localStorage.getItem(CHAT_STORAGE_KEY) ?? '[]');
  } catch {
    stored = [];
  }
  const lines = readStoredChat(stored);
  chat.splice(0, chat.length, ...lines.slice(-OFFLINE_CHAT_LIMIT));
  lastPostTime = Math.max(lastPostTime, ...chat.map((m) => Number(m.t) || 0));
  routines.renderFeed();
  return chat.length;
}

/** Empties the chat, online for the whole table: null once done, else why it was not. */
export async function clearChat(): Promise<string | null> {
  if (isOnline()) return routines.clearOnlineChat();
  chat.length = 0;
  saveLocalChat();
  routines.renderFeed();
  showSystemLine(CHAT_CLEARED_LINE);
  return null;
}

export function currentSpeaker() {
  return speakerFor(chatChoices.chatSpeaker);
}
