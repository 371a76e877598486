import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { session } from '../core/session';
import { chat } from '../dice/feedState';
import { renderFeed } from '../dice/chatFeed';
import { declareAllFallbacks } from '../fallbacks';
import type { ChatMessage } from '../model/chat';

/** What the fake server answers each insert, in turn; then every insert is stored. */
const server = vi.hoisted(() => ({ answers: [] as { error: string | null; unreachable: boolean }[], stored: [] as string[] }));

vi.mock('./chatRows', () => ({
  insertMessageRow: async (message: ChatMessage) => {
    const answer = server.answers.shift() ?? { error: null, unreachable: false };
    if (!answer.error) server.stored.push(String(message.text));
    return answer;
  },
  catchUpMessages: async () => undefined,
}));
import { flushChatQueue, installChatQueue, sendChatRow } from './chatQueue';
import { linkJoined, linkLost } from './link';

const UNREACHABLE = { error: 'TypeError: Failed to fetch', unreachable: true };
const REFUSED = { error: 'trop long', unreachable: false };
const line = (text: string): ChatMessage => ({ type: 'msg', text, t: text.length });
const shown = () => [...document.querySelectorAll<HTMLElement>('#feed > *')].map((el) => `${el.textContent?.includes('Message non envoyé') ? 'sys' : el.querySelector('.txt')?.textContent}${el.dataset.queued ? ' (en attente)' : ''}`);
let systemLines: string[];
installChatQueue();

beforeEach(async () => {
  declareAllFallbacks();
  provideRoutine('renderFeed', renderFeed);
  systemLines = [];
  provideRoutine('showSystemLine', (html) => void systemLines.push(html));
  document.body.innerHTML = '<div id="feed"></div>';
  session.currentUser = { id: 'u-me', email: '', name: 'Moi' };
  chat.length = 0;
  server.answers = [];
  server.stored = [];
  // Whatever an earlier case left waiting goes first.
  linkJoined();
  await flushChatQueue();
  server.stored = [];
  chat.length = 0;
  renderFeed();
});

describe('a chat line sent online', () => {
  it.each([
    ['with the link down', false, [], null, ['Salut (en attente)'], []],
    ['when the server cannot be reached', true, [UNREACHABLE], null, ['Salut (en attente)'], []],
    ['refused by the server', true, [REFUSED], 'trop long', [], []],
    ['stored', true, [], null, [], ['Salut']],
  ] as const)('%s', async (_case, up, answers, error, feed, stored) => {
    if (up) linkJoined();
    else linkLost();
    server.answers = [...answers];
    expect(await sendChatRow(line('Salut'))).toBe(error);
    expect(shown()).toEqual(feed);
    expect(server.stored).toEqual(stored);
  });
});

describe('lines kept while the server was away', () => {
  it('go in their order once it is back, a refused one said and dropped, the others no longer marked', async () => {
    linkLost();
    for (const text of ['un', 'deux', 'trois']) await sendChatRow(line(text));
    expect(shown()).toEqual(['un (en attente)', 'deux (en attente)', 'trois (en attente)']);
    server.answers = [{ error: null, unreachable: false }, REFUSED];
    linkJoined();
    await flushChatQueue();
    expect(server.stored).toEqual(['un', 'trois']);
    expect(shown()).toEqual(['un', 'trois']);
    expect(systemLines).toEqual(['Message non envoyé : trop long']);
  });

  it('keep a line written while others wait behind them, and stop at the first that finds no server', async () => {
    linkLost();
    await sendChatRow(line('un'));
    server.answers = [UNREACHABLE];
    linkJoined();
    await flushChatQueue();
    expect(await sendChatRow(line('deux'))).toBe(null);
    expect(shown()).toEqual(['un (en attente)', 'deux (en attente)']);
    expect(server.stored).toEqual([]);
    await flushChatQueue();
    expect(server.stored).toEqual(['un', 'deux']);
  });
});
