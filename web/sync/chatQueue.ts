// Chat lines written while the server cannot be reached: shown at once, marked as waiting, kept in
// their order (in the browser too, so that a reload loses none) and sent when the link comes back.
// Only the server's refusal loses a line; a line the server already holds is never sent again.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { chat } from '../dice/feedState';
import { appendToFeed, NOT_SENT_TEXT } from '../dice/chatFeed';
import type { ChatMessage } from '../model/chat';
import { catchUpMessages, insertMessageRow } from './chatRows';
import { linkUp, onLinkJoined, setQueuedCount } from './link';
import { forgetQueuedLine, isQueuedLineKept, keepQueuedLine, keptQueuedLines, queuedChatKey } from './queuedChatStore';

/** A line refused while the link looked up is tried again after this, in case the link never dropped. */
export const QUEUE_RETRY_MS = 3000;

const queue: ChatMessage[] = [];
/** The waiting lines the browser keeps too; a line it refused waits in this page only. */
const kept = new WeakSet<ChatMessage>();
let flushing: Promise<void> | null = null;
let retryTimer: ReturnType<typeof setTimeout> | null = null;

function wait(line: ChatMessage): void {
  queue.push(line);
  chat.push(line);
  setQueuedCount(queue.length);
}

function hold(message: ChatMessage): void {
  const line: ChatMessage = { ...message, _a: session.currentUser?.id, _q: true };
  if (keepQueuedLine(line)) kept.add(line);
  wait(line);
  appendToFeed(line);
}

function retrySoon(): void {
  if (retryTimer !== null) return;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    void flushChatQueue();
  }, QUEUE_RETRY_MS);
}

/** Drops the waiting line from the feed: its row, once stored, shows in its place. */
function release(line: ChatMessage): void {
  const at = chat.indexOf(line);
  if (at >= 0) chat.splice(at, 1);
  routines.renderFeed();
}

/** The server holds the line already: sent before its answer was lost, or before a reload. */
function isStored(line: ChatMessage): boolean {
  return chat.some((entry) => entry._id !== undefined && entry._a === line._a && entry.t === line.t);
}

/** The routine the chat posts through: null once the line is stored or kept for later. */
export async function sendChatRow(message: ChatMessage): Promise<string | null> {
  // Behind a waiting line, so that the table reads the lines in the order they were written.
  if (!linkUp() || queue.length) {
    hold(message);
    retrySoon();
    return null;
  }
  const result = await insertMessageRow(message);
  if (!result.unreachable) return result.error;
  hold(message);
  retrySoon();
  return null;
}

async function sendWaiting(): Promise<void> {
  while (queue.length && linkUp()) {
    const line = queue[0]!;
    // Another tab of this user sent it, or the server has it: it goes without being sent again.
    if (isStored(line) || (kept.has(line) && !isQueuedLineKept(line))) {
      queue.shift();
      forgetQueuedLine(line);
      release(line);
      continue;
    }
    const result = await insertMessageRow(line);
    if (result.unreachable) {
      retrySoon();
      break;
    }
    queue.shift();
    forgetQueuedLine(line);
    line._q = false;
    if (result.error) {
      release(line);
      routines.showSystemLine(NOT_SENT_TEXT + escapeHtml(result.error));
    } else routines.renderFeed();
  }
}

/** One tab of this user sends the kept lines at a time, each seeing what the others sent. */
function sendWaitingAlone(): Promise<void> {
  const key = queuedChatKey();
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  return key && locks ? locks.request(key, sendWaiting).then(() => undefined) : sendWaiting();
}

/**
 * Sends the waiting lines in order, one at a time; stops at the first that still finds no server.
 * A call during a flush waits for that one.
 */
export function flushChatQueue(): Promise<void> {
  if (flushing) return flushing;
  if (!linkUp() || !queue.length) return Promise.resolve();
  flushing = sendWaitingAlone().finally(() => {
    flushing = null;
    setQueuedCount(queue.length);
  });
  return flushing;
}

/**
 * At the table's opening, once its recent lines are in the chat: the lines an earlier page of this
 * user left waiting, shown as waiting again; those the server holds already are dropped.
 */
export function restoreChatQueue(): void {
  queue.length = 0;
  const author = session.currentUser?.id;
  for (const stored of keptQueuedLines()) {
    const line: ChatMessage = { ...stored, _a: author, _q: true };
    if (isStored(line)) {
      forgetQueuedLine(line);
      continue;
    }
    kept.add(line);
    wait(line);
  }
  setQueuedCount(queue.length);
}

export function installChatQueue(): void {
  // After a loss, the lines written meanwhile are read first: one the server got before its answer
  // was lost is then known, and not sent twice. At the opening they were just read.
  onLinkJoined((afterLoss) => void (afterLoss ? catchUpMessages() : Promise.resolve()).then(flushChatQueue));
}
