import { describe, expect, it } from 'vitest';
import { cleanInviteCode, INVITE_ALPHABET, inviteFromText, inviteLinkFor, isPossibleInviteCode, newInviteCode } from './invite-code';

describe('cleanInviteCode', () => {
  it.each([
    ['bare code', 'abc234', 'abc234'],
    ['code with blanks around', '  abc234 \n', 'abc234'],
    ['full link', 'https://table.example/?join=abc234', 'abc234'],
    ['link with blanks around', '   https://table.example/app?join=abc234  ', 'abc234'],
    ['link with a parameter after the code', 'https://t.example/?join=abc234&utm=mail', 'abc234'],
    ['link with a fragment after the code', 'https://t.example/?join=abc234#campagnes', 'abc234'],
    ['link with text after a blank', 'https://t.example/?join=abc234 merci !', 'abc234'],
    ['parameter after another one', 'https://t.example/?app=1&join=xyz789', 'xyz789'],
    ['last join wins', 'https://t.example/?join=aaa222&join=bbb333', 'bbb333'],
    ['hyphens and blanks inside', 'abc-2 34', 'abc234'],
    ['capitals kept', 'ABC234', 'ABC234'],
    ['escaped code', 'https://t.example/?join=ab%20c234', 'abc234'],
    ['malformed escape falls back to the raw text', 'https://t.example/?join=ab%E0%A4c', 'abE0A4c'],
    ['join= not after ? or & is part of the code', 'xjoin=abc', 'xjoinabc'],
    ['nothing usable', ' -- ', ''],
  ])('%s', (_label, input, code) => {
    expect(cleanInviteCode(input)).toBe(code);
  });

  it('keeps the whole text when no join parameter carries a value', () => {
    expect(inviteFromText('https://t.example/?join=')).toBe('https://t.example/?join=');
  });
});

describe('newInviteCode', () => {
  it('draws six characters of the alphabet, never i, l, o, 0 or 1, over many draws', () => {
    const seen = new Set<string>();
    for (let i = 0; i < 10_000; i++) {
      const code = newInviteCode();
      expect(code).toMatch(/^[abcdefghjkmnpqrstuvwxyz2-9]{6}$/);
      for (const c of code) seen.add(c);
    }
    expect(seen.size).toBe(INVITE_ALPHABET.length);
  });

  it('takes each byte modulo the alphabet length', () => {
    const bytes = [0, 30, 31, 255, 8, 61];
    expect(newInviteCode((b) => b.map((_, i) => bytes[i]))).toBe('a9ahj9');
  });
});

describe('inviteLinkFor', () => {
  it('is the origin, the path and the code, nothing else', () => {
    expect(inviteLinkFor('abc234', { origin: 'https://t.example', pathname: '/app/' })).toBe('https://t.example/app/?join=abc234');
  });
});

describe('isPossibleInviteCode', () => {
  it.each([
    ['a code', 'k7mq2x', true],
    ['in capitals', 'K7MQ2X', true],
    ['in a link', 'https://mirecrest.app/?join=k7mq2x&via=mail', true],
    ['too short', 'k7mq2', false],
    ['too long', 'k7mq2xa', false],
    ['with a letter no code holds', 'k7mq2i', false],
    ['with a digit no code holds', 'k7mq21', false],
    ['nothing', '', false],
  ])('%s', (_label, text, possible) => expect(isPossibleInviteCode(text)).toBe(possible));
});
