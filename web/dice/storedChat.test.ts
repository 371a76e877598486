import { afterEach, describe, expect, it, vi } from 'vitest';
import { messageHtml } from './messageHtml';
import { readStoredChat, readStoredChatLine } from './storedChat';
import type { ChatMessage } from './types';

const die = { f: 20, v: 14, kept: true };
const part = { label: 'Total', total: 19, dice: [die], nat: 14, detail: '1d20 [14] + 5' };
const roll = { type: 'roll', t: 10, sp: null, title: '1D20+5', note: '', outcome: null, parts: [part] };
const aldric = { sid: 1, name: 'Aldric', color: '#2f5aa8' };

describe('a stored chat line', () => {
  const dropped: { name: string; line: unknown }[] = [
    { name: 'null', line: null },
    { name: 'a number', line: 7 },
    { name: 'a list', line: [roll] },
    { name: 'no time', line: { type: 'msg', text: 'x' } },
    { name: 'a time as text', line: { type: 'msg', t: '5', text: 'x' } },
    { name: 'a time too large to count on from', line: { type: 'msg', t: 1e308, text: 'x' } },
    { name: 'a negative time', line: { type: 'msg', t: -1, text: 'x' } },
    { name: 'a roll without parts', line: { ...roll, parts: undefined } },
    { name: 'a roll whose parts are an object', line: { ...roll, parts: { 0: part } } },
    { name: 'a roll with a null part', line: { ...roll, parts: [null] } },
    { name: 'a roll with null dice', line: { ...roll, parts: [{ ...part, dice: null }] } },
    { name: 'a roll with a null die', line: { ...roll, parts: [{ ...part, dice: [die, null] }] } },
    { name: 'a die whose value is text', line: { ...roll, parts: [{ ...part, dice: [{ f: 20, v: '14' }] }] } },
    { name: 'a die whose kept is text', line: { ...roll, parts: [{ ...part, dice: [{ ...die, kept: 'no' }] }] } },
    { name: 'a part whose total is text', line: { ...roll, parts: [{ ...part, total: '19' }] } },
    { name: 'a part whose label is an object', line: { ...roll, parts: [{ ...part, label: { toString: 1 } }] } },
    { name: 'a part whose natural die is text', line: { ...roll, parts: [{ ...part, nat: '20' }] } },
    { name: 'a speaker that is text', line: { type: 'msg', t: 1, sp: 'Aldric', text: 'x' } },
    { name: 'a speaker without a name', line: { type: 'msg', t: 1, sp: { sid: 1, color: '#fff' }, text: 'x' } },
    { name: 'recipients that are text', line: { type: 'msg', t: 1, to: 'u1', text: 'x' } },
    { name: 'a recipient that is a number', line: { type: 'msg', t: 1, to: ['u1', 2], text: 'x' } },
    { name: 'a group roll with a broken row', line: { type: 'groll', t: 1, title: 'Perception', rows: [{ sid: 1, name: 'A' }] } },
  ];
  it.each(dropped)('is dropped: $name', ({ line }) => {
    expect(readStoredChatLine(line)).toBeNull();
  });

  describe('of a kind this build does not know', () => {
    afterEach(() => void vi.restoreAllMocks());

    it.each([
      { name: 'a new kind with a roll’s fields', kind: 'poll' },
      { name: 'a kind in capitals', kind: 'ROLL' },
      { name: 'a name every object answers to', kind: 'toString' },
      { name: 'the prototype’s name', kind: '__proto__' },
      { name: 'a kind that is not text', kind: ['msg'] },
      { name: 'no kind', kind: undefined },
    ])('is dropped with a warning: $name', ({ kind }) => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      expect(readStoredChatLine({ ...roll, type: kind })).toBeNull();
      expect(warn).toHaveBeenCalledTimes(1);
      expect(warn.mock.calls[0]).toContain(kind);
    });
  });

  const repaired: { name: string; line: unknown; read: ChatMessage }[] = [
    { name: 'a good roll stays whole', line: roll, read: roll as ChatMessage },
    { name: 'a die without kept is kept', line: { ...roll, parts: [{ ...part, dice: [{ f: 6, v: 3 }] }] }, read: { ...roll, parts: [{ ...part, dice: [{ f: 6, v: 3, kept: true }] }] } as ChatMessage },
    {
      name: 'wrong optional details are left out',
      line: { type: 'msg', t: 2, sp: aldric, text: 'salut', title: 5, note: null, toNames: 'A', revealed: 'yes', outcome: 'maybe', dmg: 'NaN', tg: [null], _id: 4, _a: 'u9', extra: { toString: 1 } },
      read: { type: 'msg', t: 2, sp: aldric, text: 'salut' },
    },
    {
      name: 'a private line keeps its recipients and names',
      line: { type: 'msg', t: 3, sp: null, to: ['u1'], toNames: ['Mira'], text: 'chut' },
      read: { type: 'msg', t: 3, sp: null, to: ['u1'], toNames: ['Mira'], text: 'chut' },
    },
    {
      name: 'verdicts and damage of a roll',
      line: { ...roll, outcome: 'crit', dmg: 7, tg: [{ id: 3, n: 'Gobelin', hit: true, crit: true }, { id: 4, n: 'Ogre', hit: null }] },
      read: { ...roll, outcome: 'crit', dmg: 7, tg: [{ id: 3, n: 'Gobelin', hit: true, crit: true }, { id: 4, n: 'Ogre', hit: null }] } as ChatMessage,
    },
    {
      name: 'a group roll without rows',
      line: { type: 'groll', t: 4, sp: null, title: 'Perception' },
      read: { type: 'groll', t: 4, sp: null, title: 'Perception', rows: [] },
    },
    { name: 'a system line', line: { type: 'sys', t: 5, html: '<b>Porte</b> ouverte' }, read: { type: 'sys', t: 5, html: '<b>Porte</b> ouverte' } },
  ];
  it.each(repaired)('reads back: $name', ({ line, read }) => {
    const back = readStoredChatLine(line);
    expect(back).toEqual(read);
    expect(() => messageHtml(back!)).not.toThrow();
  });
});

describe('a stored chat list', () => {
  it('keeps the lines that can be drawn, in order', () => {
    const list = [{ type: 'msg', t: 1, text: 'un' }, { ...roll, parts: [{ ...part, dice: null }] }, 'x', { type: 'msg', t: 3, text: 'trois' }];
    expect(readStoredChat(list).map((m) => m.text)).toEqual(['un', 'trois']);
  });

  it.each([null, {}, 'text', 12])('reads %j as no line', (stored) => {
    expect(readStoredChat(stored)).toEqual([]);
  });
});
