import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { NET, session } from '../core/session';
import { chat } from '../dice/feedState';
import { renderFeed } from '../dice/chatFeed';
import { CLEAR_FAILED_TEXT, clearOnlineChat, deleteChatRow, messageOfRow, ONLINE_CHAT_LIMIT, receiveMessageRow } from './chatRows';
import { NO_ANSWER_TEXT, NOT_ALLOWED_TEXT } from '../common/errorTexts';

/** The fake backend's answer to a delete. */
const deletion = vi.hoisted(() => ({
  answer: { data: [] as unknown[] | null, error: null as { message: string; code?: string } | null },
  /** The answer of the clearing procedure. */
  cleared: { data: null as unknown, error: null as { message: string; code?: string } | null, status: 200 },
}));

vi.mock('./backend', () => {
  const query = { delete: () => query, eq: () => query, select: async () => deletion.answer, then: (done: (r: unknown) => void) => done(deletion.answer) };
  return { backendClient: { from: () => query, rpc: async () => deletion.cleared } };
});
import { renderPresence } from './members';
import { linkJoined, linkLost } from './link';

const row = (id: number, data: Record<string, unknown> = { type: 'msg', text: `ligne ${id}`, t: 1000 + id }, author = 'u-p') => ({
  id,
  author,
  data,
  created_at: '2026-12-17T10:00:00.000Z',
});

beforeEach(() => {
  chat.length = 0;
  document.body.innerHTML = '<div id="whoOn"></div><div id="gmAway" hidden></div><div id="feed"></div>';
  session.currentUser = { id: 'u-me', email: '', name: 'Moi' };
  session.role = 'player';
  session.spectator = false;
});

describe('a chat row', () => {
  it.each([
    ['its own time', row(1), { type: 'msg', text: 'ligne 1', t: 1001, _id: 1, _a: 'u-p' }],
    ['the insertion time when it has none', row(2, { type: 'msg', text: 'x' }), { type: 'msg', text: 'x', t: Date.parse('2026-12-17T10:00:00.000Z'), _id: 2, _a: 'u-p' }],
    ['no data', { id: 3, author: 'u-p' }, null],
    ['no row id', { ...row(4), id: '4' }, null],
    ['an unknown kind', row(5, { type: 'script', t: 1 }), null],
  ])('with %s', (_case, input, expected) => {
    expect(messageOfRow(input)).toEqual(expected);
  });

  describe('speaking as the game master or a character', () => {
    const TOKENS = [
      { id: 4, name: 'Aldric', owner: 'u-p' },
      { id: 5, name: 'Brune', owner: 'u-other', co: ['u-p'] },
      { id: 9, name: 'Roi Liche', owner: '' },
      { id: 10, name: 'Garde', owner: 'u-other' },
    ];
    beforeEach(() => {
      session.currentCampaign = { id: 'c1', name: 'La Crypte', gm: 'u-gm' };
      NET.members = [
        { user_id: 'u-gm', role: 'gm', name: 'Maud' },
        { user_id: 'u-p', role: 'player', name: 'Sélène' },
      ];
      provideRoutine('findTokenAnywhere', (id) => TOKENS.find((token) => token.id === id) as never);
    });
    afterEach(() => {
      session.currentCampaign = null;
      NET.members = [];
    });

    const own = { sid: 4, name: 'Aldric', color: '#2f5aa8' };
    const selene = { sid: null, name: 'Sélène', color: '#6a9be0' };
    it.each([
      ['the game master', 'u-gm', undefined, undefined],
      ['the game master as his NPC', 'u-gm', { sid: 9, name: 'Roi Liche', color: '#000000' }, { sid: 9, name: 'Roi Liche', color: '#000000' }],
      ['a player without a speaker', 'u-p', undefined, selene],
      ['a player naming none', 'u-p', null, selene],
      ['someone no longer a member', 'u-gone', undefined, { sid: null, name: 'Joueur', color: '#6a9be0' }],
      ['a player speaking as his character', 'u-p', own, own],
      ['a player speaking as a character he co-owns', 'u-p', { sid: 5, name: 'Brune', color: '#2f5aa8' }, { sid: 5, name: 'Brune', color: '#2f5aa8' }],
      ['a player giving his character another name', 'u-p', { ...own, name: 'Roi Liche' }, own],
      ['a player as the game master’s NPC', 'u-p', { sid: 9, name: 'Roi Liche', color: '#000000' }, selene],
      ['a player as another player’s character', 'u-p', { sid: 10, name: 'Garde', color: '#2f5aa8' }, selene],
      ['a player as a character not on the table', 'u-p', { sid: 77, name: 'Roi Liche', color: '#000000' }, selene],
      ['a player calling himself the game master', 'u-p', { sid: null, name: 'Maître du jeu', color: '#6a9be0' }, selene],
    ])('shows under its author unless the speaker is his to use: %s', (_case, author, sp, shown) => {
      const line = messageOfRow(row(7, { type: 'msg', text: 'Silence !', t: 7, ...(sp !== undefined ? { sp } : {}) }, author));
      expect(line?.sp ?? undefined).toEqual(shown);
    });

    // A spectator has no members list: the watch procedure names each line's author.
    it.each([
      ['the name the procedure gives', 'Brune', 'Brune'],
      ['no name', null, 'Joueur'],
      ['a name that is no text', 12, 'Joueur'],
    ])('on a spectator’s page, shows a line naming a character not its author’s under %s', (_case, authorName, shown) => {
      NET.members = [];
      const forged = { ...row(7, { type: 'msg', text: 'Agenouillez-vous', t: 7, sp: { sid: 9, name: 'Roi Liche', color: '#000000' } }, 'u-brune'), author_name: authorName };
      expect(messageOfRow(forged)?.sp).toEqual({ sid: null, name: shown, color: '#6a9be0' });
    });
  });

  it('of a kind this build does not know is dropped with a warning, not drawn as a roll', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const part = { label: 'Total', total: 3, dice: [{ f: 6, v: 3 }], nat: null, detail: '1d6 [3]' };
    receiveMessageRow(row(8, { type: 'sondage', t: 8, title: 'Qui ouvre ?', parts: [part] }));
    expect(chat).toEqual([]);
    expect(document.querySelector('#feed')!.innerHTML).toBe('');
    expect(warn).toHaveBeenCalledWith(expect.any(String), 'sondage');
    warn.mockRestore();
  });

  it('arriving twice is shown once', () => {
    receiveMessageRow(row(1));
    receiveMessageRow(row(1));
    expect(chat.map((line) => line._id)).toEqual([1]);
    expect(document.querySelectorAll('#feed > *')).toHaveLength(1);
  });

  it('written here before the server could be reached takes the place of the line shown meanwhile', () => {
    provideRoutine('renderFeed', renderFeed);
    chat.push({ type: 'msg', text: 'Tenez bon', t: 42, _a: 'u-me', _q: true });
    renderFeed();
    receiveMessageRow(row(5, { type: 'msg', text: 'Tenez bon', t: 42 }, 'u-me'));
    expect(chat.map((line) => [line._id, line._q])).toEqual([[5, undefined]]);
    expect([...document.querySelectorAll<HTMLElement>('#feed > *')].map((el) => el.dataset.queued ?? 'envoyée')).toEqual(['envoyée']);
  });

  it('beyond the limit drops the oldest from memory', () => {
    for (let id = 1; id <= ONLINE_CHAT_LIMIT + 1; id++) receiveMessageRow(row(id));
    expect(chat).toHaveLength(ONLINE_CHAT_LIMIT);
    expect(chat[0]._id).toBe(2);
  });
});

describe('presence', () => {
  beforeEach(() => {
    NET.members = [
      { user_id: 'u-me', role: 'player', name: 'Moi' },
      { user_id: 'u-gm', role: 'gm', name: 'Maud <3' },
    ];
  });

  it('lists the game master first, marks who is on, and escapes names', () => {
    NET.online = new Set(['u-me']);
    renderPresence();
    const chips = [...document.querySelectorAll('#whoOn .pchip')];
    expect(chips.map((chip) => [chip.className, chip.getAttribute('title'), chip.textContent])).toEqual([
      ['pchip gm', 'Hors ligne', 'Maud <3 · MJ'],
      ['pchip on', 'En ligne', 'Moi'],
    ]);
  });

  it.each([
    ['a player while the game master is away', 'player', false, [], true, true],
    ['a player while the game master is here', 'player', false, ['u-gm'], true, false],
    ['a player whose own link is down', 'player', false, [], false, false],
    ['the game master', 'gm', false, [], true, false],
    ['a spectator', 'player', true, [], true, false],
  ] as const)('shows the absence banner to %s: %s', (_case, role, spectator, online, up, shown) => {
    session.role = role;
    session.spectator = spectator;
    if (up) linkJoined();
    else linkLost();
    NET.online = new Set(online);
    renderPresence();
    expect(document.getElementById('gmAway')!.hidden).toBe(!shown);
  });
});


describe('removing chat rows', () => {
  it.each([
    ['a removed row', { data: [{ id: 4 }], error: null }, { error: null, deleted: 1 }],
    ['a row the rules keep', { data: [], error: null }, { error: null, deleted: 0 }],
    ['a refusal, in French', { data: null, error: { message: 'permission denied', code: '42501' } }, { error: NOT_ALLOWED_TEXT, deleted: 0 }],
  ])('one row: %s', async (_case, answer, expected) => {
    deletion.answer = answer;
    expect(await deleteChatRow(4)).toEqual(expected);
  });

  it.each([
    ['is refused: the chat stays and the game master is told in French', { data: null, error: { message: 'permission denied', code: '42501' }, status: 403 }, 1, [], [CLEAR_FAILED_TEXT + NOT_ALLOWED_TEXT]],
    ['finds no answer', { data: null, error: { message: 'TypeError: Failed to fetch', code: '' }, status: 0 }, 1, [], [CLEAR_FAILED_TEXT + NO_ANSWER_TEXT]],
    ['finds a server without the procedure: the script to run is named', { data: null, error: { message: 'Could not find the function', code: 'PGRST202' }, status: 404 }, 1, [], [CLEAR_FAILED_TEXT + 'le serveur n’est pas à jour : le MJ doit lancer supabase/migration-011.sql.']],
    ['is cleared: the chat empties and everyone is told', { data: 3, error: null, status: 200 }, 0, ['chatclear'], []],
  ])('the whole chat %s', async (_case, answer, kept, events, lines) => {
    deletion.cleared = answer;
    const sent: string[] = [];
    const shown: string[] = [];
    provideRoutine('broadcast', (event: string) => void sent.push(event));
    provideRoutine('showSystemLine', (html: string) => void shown.push(html));
    session.role = 'gm';
    session.currentCampaign = { id: 'c1', name: 'C', gm: 'u-me' };
    chat.push({ type: 'msg', t: 1, _id: 1 });
    await clearOnlineChat();
    expect([chat.length, sent, shown]).toEqual([kept, events, lines]);
  });
});
