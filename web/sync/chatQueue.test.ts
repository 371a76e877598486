import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { session } from '../core/session';
import { chat } from '../dice/feedState';
import { renderFeed } from '../dice/chatFeed';
import { declareAllFallbacks } from '../fallbacks';
import type { ChatMessage } from '../model/chat';

/** What the fake server answers each insert, in turn; then every insert is stored. */
const server = vi.hoisted(() => ({
  answers: [] as { error: string | null; unreachable: boolean }[],
  stored: [] as string[],
  caughtUp: [] as ChatMessage[],
}));

vi.mock('./chatRows', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./chatRows')>()),
  insertMessageRow: async (message: ChatMessage) => {
    const answer = server.answers.shift() ?? { error: null, unreachable: false };
    if (!answer.error) server.stored.push(String(message.text));
    return answer;
  },
  // The rows written while the link was down, as the catch-up brings them into the feed.
  catchUpMessages: async () => void chat.push(...server.caughtUp.splice(0)),
}));
import { flushChatQueue, installChatQueue, restoreChatQueue, sendChatRow } from './chatQueue';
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
  server.caughtUp = [];
  session.currentCampaign = null;
  localStorage.clear();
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

describe('lines kept across a reload', () => {
  const KEY = 'tb-chat-queue-c1:u-me';
  const at = (text: string, t: number): ChatMessage => ({ type: 'msg', text, t });
  const kept = () => (JSON.parse(localStorage.getItem(KEY) ?? '[]') as ChatMessage[]).map((entry) => entry.text);
  /** A new page of the same user: the recent rows in the chat, then what the browser kept. */
  const reload = (rows: ChatMessage[] = []) => {
    chat.splice(0, chat.length, ...rows);
    restoreChatQueue();
    renderFeed();
  };

  beforeEach(() => {
    session.currentCampaign = { id: 'c1', name: 'La Crypte', gm: 'u-gm' };
  });

  it('are shown waiting after the reload and sent once the link is up, then no longer kept', async () => {
    linkLost();
    await sendChatRow(at('un', 101));
    await sendChatRow(at('deux', 102));
    expect(kept()).toEqual(['un', 'deux']);
    reload();
    expect(shown()).toEqual(['un (en attente)', 'deux (en attente)']);
    linkJoined();
    await flushChatQueue();
    expect(server.stored).toEqual(['un', 'deux']);
    expect(kept()).toEqual([]);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it.each([
    ['the server stored before the reload', () => reload([{ ...at('un', 101), _id: 7, _a: 'u-me' }]), ['deux']],
    ['another tab of the same user sent meanwhile', () => {
      reload();
      localStorage.setItem(KEY, JSON.stringify([at('deux', 102)]));
    }, ['deux']],
    ['the server stored though its answer was lost', async () => {
      server.answers = [UNREACHABLE];
      linkJoined();
      await flushChatQueue();
      server.caughtUp = [{ ...at('un', 101), _id: 7, _a: 'u-me' }];
      linkLost();
    }, ['deux']],
  ])('are not sent again when %s', async (_case, meanwhile, sent) => {
    linkLost();
    await sendChatRow(at('un', 101));
    await sendChatRow(at('deux', 102));
    await meanwhile();
    linkJoined();
    await vi.waitFor(() => expect(server.stored).toEqual(sent));
    await flushChatQueue();
    expect(server.stored).toEqual(sent);
    expect(shown().filter((text) => text.includes('en attente'))).toEqual([]);
    expect(kept()).toEqual([]);
  });

  it('of another campaign or user are not this page’s', async () => {
    linkLost();
    await sendChatRow(at('un', 101));
    session.currentCampaign = { id: 'c2', name: 'Autre', gm: 'u-gm' };
    reload();
    expect(shown()).toEqual([]);
    session.currentCampaign = { id: 'c1', name: 'La Crypte', gm: 'u-gm' };
    session.currentUser = { id: 'u-other', email: '', name: 'Autre' };
    reload();
    expect(shown()).toEqual([]);
  });

  it.each([
    ['no JSON', '{'],
    ['no list', '{"type":"msg"}'],
    ['entries that are no lines', JSON.stringify([42, null, { type: 'msg', text: 'sans heure' }, { type: 'script', t: 3 }, { type: 'msg', text: 'ok', t: 5 }])],
  ])('are read back checked when the browser holds %s', (_case, stored) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    localStorage.setItem(KEY, stored);
    linkLost();
    reload();
    expect(shown()).toEqual(stored.includes('"ok"') ? ['ok (en attente)'] : []);
    warn.mockRestore();
  });
});
