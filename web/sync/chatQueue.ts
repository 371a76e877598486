// Chat lines written while the server cannot be reached: shown at once, marked as waiting, kept in
// their order and sent when the link comes back. Only the server's refusal loses a line.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { chat } from '../dice/feedState';
import { appendToFeed, NOT_SENT_TEXT } from '../dice/chatFeed';
import type { ChatMessage } from '../model/chat';
import { catchUpMessages, insertMessageRow } from './chatRows';
import { linkUp, onLinkBack, setQueuedCount } from './link';

/** A line refused while the link looked up is tried again after this, in case the link never dropped. */
export const QUEUE_RETRY_MS = 3000;

const queue: ChatMessage[] = [];
let flushing: Promise<void> | null = null;
let retryTimer: ReturnType<typeof setTimeout> | null = null;

function hold(message: ChatMessage): void {
  const line: ChatMessage = { ...message, _a: session.currentUser?.id, _q: true };
  queue.push(line);
  chat.push(line);
  appendToFeed(line);
  setQueuedCount(queue.length);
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
    const line = queue[0];
    const result = await insertMessageRow(line);
    if (result.unreachable) {
      retrySoon();
      break;
    }
    queue.shift();
    line._q = false;
    if (result.error) {
      release(line);
      routines.showSystemLine(NOT_SENT_TEXT + escapeHtml(result.error));
    } else routines.renderFeed();
  }
}

/**
 * Sends the waiting lines in order, one at a time; stops at the first that still finds no server.
 * A call during a flush waits for that one.
 */
export function flushChatQueue(): Promise<void> {
  if (flushing) return flushing;
  if (!linkUp()) return Promise.resolve();
  flushing = sendWaiting().finally(() => {
    flushing = null;
    setQueuedCount(queue.length);
  });
  return flushing;
}

export function installChatQueue(): void {
  onLinkBack(() => void flushChatQueue().then(catchUpMessages));
}
