import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { routines } from '../core/routines';
import * as toastModule from '../core/toast';
import { session } from '../core/session';
import { writableTable as state } from '../core/state';
import { postChatMessage, removeChatEntry, loadLocalChat, renderFeed, STORAGE_FAILURE_LINE } from './chatFeed';
import { deleteMessage, revealMessage } from './chatMenu';
import { parseChatInput, sendChatInput, WHISPER_OFFLINE_LINE, WHISPER_ONLINE_LINE } from './composer';
import { chat, chatChoices, CHAT_STORAGE_KEY } from './feedState';
import { systemHtml } from './chatCards';
import { messageHtml } from './messageHtml';
import type { ChatMessage, RolledDie } from './types';

function feedHtml(): string {
  return document.querySelector('#feed')!.innerHTML;
}

beforeEach(() => {
  chat.length = 0;
  localStorage.clear();
  session.role = 'local';
  session.spectator = false;
  session.currentUser = null;
  chatChoices.chatSpeaker = 'mj';
  chatChoices.whisperTarget = 'all';
  document.body.innerHTML = '<div id="feed"></div><input id="chatInput">';
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('parseChatInput', () => {
  const cases: { text: string; expected: unknown }[] = [
    { text: '/r 2d6+3', expected: { kind: 'roll', formula: '2d6+3' } },
    { text: '/ROLL 1d20', expected: { kind: 'roll', formula: '1d20' } },
    { text: '/jet  4d6kh3', expected: { kind: 'roll', formula: '4d6kh3' } },
    { text: '/r', expected: { kind: 'line', message: { type: 'msg', sp: null, text: '/r' } } },
    { text: '/r2d6', expected: { kind: 'line', message: { type: 'msg', sp: null, text: '/r2d6' } } },
    { text: '/me tire son épée\net attend', expected: { kind: 'line', message: { type: 'emote', sp: null, text: 'tire son épée\net attend' } } },
    { text: '/Action  salue', expected: { kind: 'line', message: { type: 'emote', sp: null, text: 'salue' } } },
    { text: '/narr La porte grince.', expected: { kind: 'line', message: { type: 'desc', text: 'La porte grince.' } } },
    { text: '/narration Il pleut', expected: { kind: 'line', message: { type: 'desc', text: 'Il pleut' } } },
    { text: '/ooc hors jeu', expected: { kind: 'line', message: { type: 'msg', sp: null, text: '/ooc hors jeu' } } },
    { text: '/MP Mira chut', expected: { kind: 'refused', notice: WHISPER_OFFLINE_LINE } },
    { text: '/wave', expected: { kind: 'line', message: { type: 'msg', sp: null, text: '/wave' } } },
  ];
  it.each(cases)('$text', ({ text, expected }) => {
    expect(parseChatInput(text)).toEqual(expected);
  });

  it('narration never carries the speaking token', () => {
    chatChoices.chatSpeaker = '1';
    expect(parseChatInput('/desc Silence.')).toEqual({ kind: 'line', message: { type: 'desc', text: 'Silence.' } });
    expect(parseChatInput('/me rit')).toMatchObject({ message: { sp: { sid: 1, name: 'Aldric' } } });
  });
});

describe('the offline feed', () => {
  it('gives lines posted in the same millisecond distinct, increasing times, and deletes the right one', async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] });
    await postChatMessage({ type: 'msg', sp: null, text: 'un' });
    await postChatMessage({ type: 'msg', sp: null, text: 'deux' });
    await postChatMessage({ type: 'msg', sp: null, text: 'trois' });
    const times = chat.map((m) => m.t!);
    expect(times[1]).toBeGreaterThan(times[0]);
    expect(times[2]).toBeGreaterThan(times[1]);
    await deleteMessage(chat[1]);
    expect(chat.map((m) => m.text)).toEqual(['un', 'trois']);
    expect(document.querySelectorAll('#feed [data-ct]')).toHaveLength(2);
    expect(feedHtml()).not.toContain('deux');
    expect(JSON.parse(localStorage.getItem(CHAT_STORAGE_KEY)!).map((m: ChatMessage) => m.text)).toEqual(['un', 'trois']);
  });

  it('reveals a private line as a public copy and leaves the private one', async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] });
    await postChatMessage({ type: 'roll', title: 'X', to: ['u1'], toNames: [], parts: [] });
    revealMessage(chat[0]);
    expect(chat).toHaveLength(2);
    expect(chat[1]).toMatchObject({ to: [], toNames: null, revealed: true, title: 'X' });
    expect(chat[1].t).toBeGreaterThan(chat[0].t!);
    expect(chat[0].to).toEqual(['u1']);
  });

  it('keeps the last 150 lines, in storage too', async () => {
    for (let i = 0; i < 151; i++) await postChatMessage({ type: 'msg', sp: null, text: `l${i}` });
    expect(chat).toHaveLength(150);
    expect(chat[0].text).toBe('l1');
    expect(JSON.parse(localStorage.getItem(CHAT_STORAGE_KEY)!)).toHaveLength(150);
    const shown = document.querySelectorAll('#feed [data-ct]');
    expect([shown.length, shown[0].textContent]).toEqual([150, expect.stringContaining('l1')]);
  });

  it('reads an unreadable stored list as empty and a stored one back', () => {
    localStorage.setItem(CHAT_STORAGE_KEY, '{oops');
    expect(loadLocalChat()).toBe(0);
    localStorage.setItem(CHAT_STORAGE_KEY, JSON.stringify([{ type: 'msg', t: 5, text: 'gardé' }, 7, null]));
    expect(loadLocalChat()).toBe(1);
  });

  it('opens a stored list holding damaged lines with the lines that can be drawn', () => {
    const roll = { type: 'roll', t: 2, title: '1D6', parts: [{ label: 'Total', total: 3, dice: [{ f: 6, v: 3 }], nat: null, detail: '1d6 [3]' }] };
    const stored = [{ type: 'msg', t: 1, text: 'avant' }, { ...roll, parts: [null] }, roll, { type: 'roll', t: 3, parts: [{ ...roll.parts[0], dice: null }] }, { type: 'msg', t: 4, text: 'après' }];
    localStorage.setItem(CHAT_STORAGE_KEY, JSON.stringify(stored));
    vi.spyOn(routines, 'renderFeed').mockImplementation(renderFeed);
    expect(loadLocalChat()).toBe(3);
    expect([...document.querySelectorAll<HTMLElement>('#feed [data-ct]')].map((el) => el.dataset.ct)).toEqual(['1', '2', '4']);
  });

  it('drops a stored line of a kind it does not know, with a warning, instead of drawing it as a roll', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const part = { label: 'Total', total: 3, dice: [{ f: 6, v: 3 }], nat: null, detail: '1d6 [3]' };
    localStorage.setItem(CHAT_STORAGE_KEY, JSON.stringify([{ type: 'msg', t: 1, text: 'avant' }, { type: 'sondage', t: 2, title: 'Qui ouvre ?', parts: [part] }]));
    vi.spyOn(routines, 'renderFeed').mockImplementation(renderFeed);
    expect(loadLocalChat()).toBe(1);
    expect(document.querySelector('#feed .roll')).toBeNull();
    expect(feedHtml()).not.toContain('Qui ouvre ?');
    expect(warn).toHaveBeenCalledWith(expect.any(String), 'sondage');
  });

  it('says once that storage refuses the chat, and again after a write that worked', async () => {
    const write = Storage.prototype.setItem;
    let full = true;
    vi.spyOn(localStorage, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (full) throw new DOMException('full', 'QuotaExceededError');
      write.call(this, key, value);
    });
    for (const text of ['un', 'deux', 'trois']) await postChatMessage({ type: 'msg', sp: null, text });
    expect(chat.map((m) => m.text ?? m.html)).toEqual(['un', STORAGE_FAILURE_LINE, 'deux', 'trois']);
    full = false;
    await postChatMessage({ type: 'msg', sp: null, text: 'quatre' });
    expect(JSON.parse(localStorage.getItem(CHAT_STORAGE_KEY)!)).toHaveLength(5);
    full = true;
    await postChatMessage({ type: 'msg', sp: null, text: 'cinq' });
    await postChatMessage({ type: 'msg', sp: null, text: 'six' });
    expect(chat.slice(5).map((m) => m.text ?? m.html)).toEqual(['cinq', STORAGE_FAILURE_LINE, 'six']);
  });

  const whisperCases = [
    { mode: 'offline', role: 'local' as const, line: WHISPER_OFFLINE_LINE },
    { mode: 'online', role: 'gm' as const, line: WHISPER_ONLINE_LINE },
  ];
  it.each(whisperCases)('refuses a typed whisper $mode and posts nothing, and sends other slash words as they are', async ({ role, line }) => {
    session.role = role;
    session.currentUser = role === 'local' ? null : { id: 'gm1', email: '', name: 'Mira' };
    const send = vi.spyOn(routines, 'sendChatRow').mockResolvedValue(null);
    const input = document.querySelector<HTMLInputElement>('#chatInput')!;
    for (const text of ['/w Aldric secret', '/W Aldric secret', '/whisper Mira chut', '/mp Mira chut', '/murmure Mira chut', '/w']) {
      chat.length = 0;
      input.value = text;
      await sendChatInput();
      expect(chat).toEqual([expect.objectContaining({ type: 'sys', html: line })]);
      expect(input.value).toBe(text);
    }
    expect(send).not.toHaveBeenCalled();
    input.value = '/wave';
    await sendChatInput();
    if (role === 'local') expect(chat.at(-1)).toMatchObject({ type: 'msg', text: '/wave' });
    else expect(send.mock.calls.map(([m]) => m.text)).toEqual(['/wave']);
  });

  it('removes an entry by time and re-renders when its element is gone', () => {
    const render = vi.spyOn(routines, 'renderFeed');
    chat.push({ type: 'msg', t: 1, text: 'a' }, { type: 'msg', t: 2, text: 'b' });
    removeChatEntry(undefined, 2);
    expect(chat.map((m) => m.t)).toEqual([1]);
    expect(render).toHaveBeenCalled();
  });

  it('refuses a spectator', async () => {
    session.spectator = true;
    const toast = vi.spyOn(toastModule, 'showToast');
    expect(await postChatMessage({ type: 'msg', text: 'x' })).toBe(false);
    expect(toast).toHaveBeenCalledWith('Mode spectateur : lecture seule');
    expect(chat).toHaveLength(0);
  });
});

describe('online posting', () => {
  beforeEach(() => {
    session.role = 'gm';
    session.currentUser = { id: 'gm1', email: '', name: 'Mira' };
  });

  it('puts a line that could not be sent back into the chat input', async () => {
    vi.spyOn(routines, 'sendChatRow').mockResolvedValue('quota dépassé <b>');
    const input = document.querySelector<HTMLInputElement>('#chatInput')!;
    input.value = '  Bonjour  ';
    await sendChatInput();
    expect(input.value).toBe('Bonjour');
    expect(chat.at(-1)).toMatchObject({ type: 'sys', html: 'Message non envoyé : quota dépassé &lt;b&gt;' });
  });

  it('sends a private note to oneself while the target is "self", never a system line', async () => {
    const send = vi.spyOn(routines, 'sendChatRow').mockResolvedValue(null);
    chatChoices.whisperTarget = 'self';
    await postChatMessage({ type: 'msg', sp: null, text: 'secret' });
    await postChatMessage({ type: 'sys', html: 'x' });
    await postChatMessage({ type: 'msg', sp: null, text: 'public', to: [] });
    expect(send.mock.calls.map(([m]) => [m.to, m.toNames])).toEqual([[['gm1'], []], [undefined, undefined], [[], undefined]]);
    expect(chat).toHaveLength(0);
  });

  it('whispers to a member by id with his name', async () => {
    const send = vi.spyOn(routines, 'sendChatRow').mockResolvedValue(null);
    vi.spyOn(routines, 'chatMembers').mockReturnValue([{ id: 'gm1', name: 'Mira', role: 'gm' }, { id: 'p2', name: 'Lou', role: 'player' }]);
    chatChoices.whisperTarget = 'p2';
    await postChatMessage({ type: 'roll', parts: [] });
    expect(send.mock.calls[0][0]).toMatchObject({ to: ['p2'], toNames: ['Lou'] });
  });

  it('opens the image viewer only for an image shown by the game master', async () => {
    const { appendToFeed } = await import('./chatFeed');
    const open = vi.spyOn(routines, 'openImageViewer');
    vi.spyOn(routines, 'chatMembers').mockReturnValue([{ id: 'gm1', name: 'Mira', role: 'gm' }, { id: 'p2', name: 'Lou', role: 'player' }]);
    appendToFeed({ type: 'img', key: 'k1', title: 'Carte', t: 1, _a: 'p2' });
    appendToFeed({ type: 'img', key: 'k2', title: 'Carte', t: 2 });
    expect(open).not.toHaveBeenCalled();
    appendToFeed({ type: 'img', key: 'k3', title: 'Carte', t: 3, _a: 'gm1' });
    expect(open).toHaveBeenCalledWith('k3', 'Carte');
  });
});

describe('messageHtml', () => {
  const roll = (fields: Partial<ChatMessage>): ChatMessage => ({
    type: 'roll', t: 1, sp: null, title: 'T', parts: [{ label: 'Total', total: 3, dice: [{ f: 6, v: 3, kept: true }], nat: null, detail: '1d6 [3]' }], ...fields,
  });

  it('escapes every field from a peer and keeps hostile colours and images out of styles', () => {
    const hostile = '"><img src=x onerror=alert(1)>';
    const html = messageHtml({
      type: 'roll', t: hostile as unknown as number, title: hostile, desc: hostile, note: hostile,
      sp: { sid: null, name: hostile, color: 'red;background:url(https://evil/x)' },
      parts: [{ label: hostile, total: hostile as unknown as number, dice: [{ f: 6, v: hostile as unknown as number, kept: true }], nat: null, detail: hostile }],
    });
    const box = document.createElement('div');
    box.innerHTML = html;
    expect(box.querySelector('img')).toBeNull();
    expect(box.querySelectorAll('[onerror]')).toHaveLength(0);
    const style = box.querySelector<HTMLElement>('.av')!.getAttribute('style')!;
    expect(style).not.toContain('evil');
    expect(style).toContain('radial-gradient');
    expect(box.querySelector('.nm')!.textContent).toBe(hostile);
  });

  it('shows a token portrait only from a checked address', () => {
    state.tokens.push({ ...state.tokens[0], id: 90, img: 'javascript:alert(1)' }, { ...state.tokens[0], id: 91, img: 'https://cdn.example/a").png' });
    const bad = messageHtml({ type: 'msg', t: 1, text: 'x', sp: { sid: 90, name: 'A', color: '#123456' } });
    const good = messageHtml({ type: 'msg', t: 1, text: 'x', sp: { sid: 91, name: 'A', color: '#123456' } });
    state.tokens.splice(-2);
    expect(bad).not.toContain('javascript');
    const box = document.createElement('div');
    box.innerHTML = good;
    expect(box.querySelector<HTMLElement>('.av')!.getAttribute('style')).toBe('background-image:url("https://cdn.example/a%22\\29 .png")');
  });

  const chips = (dice: RolledDie[]) => {
    const box = document.createElement('div');
    box.innerHTML = messageHtml(roll({ parts: [{ label: 'L', total: 0, dice, nat: null, detail: '' }] }));
    return [...box.querySelectorAll('.dice > span')].map((s) => `${s.className}:${s.textContent}`);
  };
  it('draws dice chips', () => {
    expect(chips([{ f: 20, v: 20, kept: true }, { f: 20, v: 1, kept: false }, { f: 20, v: 1, kept: true }, { f: 6, v: 6 } as RolledDie])).toEqual([
      'd nat20:20', 'd drop:1', 'd nat1:1', 'd:6',
    ]);
    expect(chips([])).toEqual(['more:fixe']);
    const sixteen = chips(Array.from({ length: 16 }, () => ({ f: 6, v: 2, kept: true })));
    expect(sixteen).toHaveLength(13);
    expect(sixteen.at(-1)).toBe('more:+4');
  });

  const cardCases: { name: string; m: ChatMessage; classes: string; footer: string; tag: string | null }[] = [
    { name: 'plain', m: roll({}), classes: 'card roll', footer: '1d6 [3]', tag: null },
    { name: 'natural 20', m: roll({ parts: [{ label: 'A', total: 25, dice: [], nat: 20, detail: 'd' }, { label: 'B', total: 2, dice: [], nat: null, detail: 'e' }], note: 'n' }), classes: 'card roll crit', footer: 'd  ·  e · n · réussite critique !', tag: null },
    { name: 'natural 1', m: roll({ parts: [{ label: 'A', total: 1, dice: [], nat: 1, detail: 'd' }] }), classes: 'card roll fumble', footer: 'd · échec critique', tag: null },
    { name: 'failed test on a natural 20', m: roll({ outcome: 'ko', parts: [{ label: 'Échec', total: 20, dice: [], nat: 20, detail: 'd' }] }), classes: 'card roll crit ko', footer: 'd', tag: null },
    { name: 'secret roll', m: roll({ to: ['u'], toNames: [] }), classes: 'card roll priv', footer: '1d6 [3]', tag: 'Jet secret' },
    { name: 'whisper', m: roll({ to: ['u'], toNames: ['Lou', 'Max'] }), classes: 'card roll priv', footer: '1d6 [3]', tag: 'Privé · pour Lou, Max' },
    { name: 'revealed', m: roll({ revealed: true, to: [] }), classes: 'card roll', footer: '1d6 [3]', tag: 'Révélé à la table' },
  ];
  it.each(cardCases)('roll card: $name', ({ m, classes, footer, tag }) => {
    const box = document.createElement('div');
    box.innerHTML = messageHtml(m);
    const card = box.firstElementChild!;
    expect(card.className).toBe(classes);
    expect(card.querySelector('footer')!.textContent).toBe(footer);
    expect(card.querySelector('.ptag')?.textContent ?? null).toBe(tag);
  });

  it('tags a private note and an action', () => {
    expect(messageHtml({ type: 'msg', t: 1, text: 'x', to: ['u'], toNames: [] })).toContain('<span class="ptag">Note privée</span>');
    expect(messageHtml({ type: 'emote', t: 1, sp: null, text: 'rit', to: ['u'], toNames: ['Lou'] })).toContain('<p><b>Le MJ</b> rit</p><span class="ptag">pour Lou</span>');
  });
});

describe('systemHtml', () => {
  const cases: [string, string][] = [
    ['Formule incomprise : <b>2d6&lt;</b>.', 'Formule incomprise : <b>2d6&lt;</b>.'],
    ['a<br/>b<BR>c<strong>d</strong>', 'a<br>b<br>c<strong>d</strong>'],
    ['<b onclick="x">y</b>', '&lt;b onclick=&quot;x&quot;&gt;y</b>'],
    ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    ['R&D & co', 'R&amp;D &amp; co'],
  ];
  it.each(cases)('%s', (input, output) => {
    expect(systemHtml(input)).toBe(output);
  });
});
