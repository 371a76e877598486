// The page's link to the campaign's channel: lost, retried and back, with the line under the chat
// that tells every role where it stands.
import { queryElement } from '../core/helpers';
import { NET, session } from '../core/session';
import { linkView, type LinkReader, type LinkState } from './linkView';

/** The backend client's own steps between two attempts to reach the server again. */
const RECONNECT_STEPS_MS = [1000, 2000, 3000, 5000];
const RECONNECT_LAST_STEP_MS = 5000;
const RECONNECTED_SHOW_MS = 4000;
const TICK_MS = 1000;

const link: LinkState = { phase: 'connecting', lostAt: null, retryAt: null, browserOffline: false, queued: 0 };
const backListeners: (() => void)[] = [];
const joinListeners: ((afterLoss: boolean) => void)[] = [];
const lostListeners: (() => void)[] = [];
let ticker: ReturnType<typeof setInterval> | null = null;
let backTimer: ReturnType<typeof setTimeout> | null = null;

function reader(): LinkReader {
  if (session.spectator) return 'spectator';
  return session.role === 'gm' ? 'gm' : 'player';
}

export function renderLink(): void {
  const line = queryElement('#netState');
  if (!line) return;
  line.hidden = !NET.on;
  if (!NET.on) return;
  const view = linkView(link, reader(), Date.now());
  line.className = `netstate ${view.kind}`;
  line.innerHTML = '';
  const head = document.createElement('b');
  head.textContent = view.text;
  line.append(head);
  if (view.detail) {
    const detail = document.createElement('span');
    detail.textContent = view.detail;
    line.append(detail);
  }
}

/** Whether the channel is joined now: what a sender asks before going to the server. */
export function linkUp(): boolean {
  return link.phase === 'up' || link.phase === 'back';
}

/** Called each time the link comes back after a loss. */
export function onLinkBack(listener: () => void): void {
  backListeners.push(listener);
}

/** Called each time the channel is joined, the first time included. */
export function onLinkJoined(listener: (afterLoss: boolean) => void): void {
  joinListeners.push(listener);
}

/** Called each time the link is lost. */
export function onLinkLost(listener: () => void): void {
  lostListeners.push(listener);
}

export function setQueuedCount(count: number): void {
  link.queued = count;
  renderLink();
}

function stopTicker(): void {
  if (ticker !== null) clearInterval(ticker);
  ticker = null;
}

/** The client scheduled its next attempt: handed to it as its delay, so the countdown is its own. */
export function reconnectDelay(tries: number): number {
  const delay = RECONNECT_STEPS_MS[tries - 1] ?? RECONNECT_LAST_STEP_MS;
  link.retryAt = Date.now() + delay;
  renderLink();
  return delay;
}

export function linkLost(): void {
  if (link.phase === 'lost') return;
  link.phase = 'lost';
  link.lostAt = Date.now();
  if (backTimer !== null) clearTimeout(backTimer);
  backTimer = null;
  for (const listener of lostListeners) listener();
  renderLink();
  ticker ??= setInterval(renderLink, TICK_MS);
}

export function linkJoined(): void {
  const wasLost = link.phase === 'lost';
  stopTicker();
  link.lostAt = null;
  link.retryAt = null;
  link.phase = wasLost ? 'back' : 'up';
  renderLink();
  for (const listener of joinListeners) listener(wasLost);
  if (!wasLost) return;
  backTimer = setTimeout(() => {
    backTimer = null;
    link.phase = 'up';
    renderLink();
  }, RECONNECTED_SHOW_MS);
  for (const listener of backListeners) listener();
}

/** The channel's subscription status, as the client reports it. */
export function followChannelStatus(status: string): void {
  if (status === 'SUBSCRIBED') linkJoined();
  else linkLost();
}

export function watchBrowserNetwork(): void {
  const follow = () => {
    link.browserOffline = navigator.onLine === false;
    renderLink();
  };
  window.addEventListener('online', follow);
  window.addEventListener('offline', follow);
  follow();
}
