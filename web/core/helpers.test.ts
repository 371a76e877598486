import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../model/token';
import { avatarStyle, escapeHtml, hpColor, ownsToken, safeImageUrl, tokenById } from './helpers';
import { session } from './session';
import { writableTable as state } from './state';

function token(fields: Partial<Token>): Token {
  return { id: 99, name: 'T', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 1, max: 1, init: 0, vision: 0, hidden: false, ...fields };
}

describe('escapeHtml', () => {
  it('escapes brackets, double quotes and ampersands but leaves the apostrophe', () => {
    expect(escapeHtml(`<a href="x">l'ours & co</a>`)).toBe('&lt;a href=&quot;x&quot;&gt;l\'ours &amp; co&lt;/a&gt;');
  });
  it.each([
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [false, 'false'],
    [12.5, '12.5'],
  ])('gives the text of %s', (value, text) => {
    expect(escapeHtml(value)).toBe(text);
  });
});

describe('tokenById', () => {
  beforeEach(() => {
    state.tokens = [token({ id: 3, name: 'board' })];
    state.roster = [token({ id: 7, name: 'reserve' }), token({ id: 3, name: 'reserve twin' })];
  });
  it('matches the exact id, board first, then the reserve', () => {
    expect(tokenById(3)?.name).toBe('board');
    expect(tokenById(7)?.name).toBe('reserve');
  });
  it('never converts between text and number', () => {
    expect(tokenById('3')).toBeUndefined();
    expect(tokenById(42)).toBeUndefined();
  });
});

describe('ownsToken', () => {
  it.each([
    ['owner', { owner: 'u1' }, 'u1', true],
    ['someone else', { owner: 'u2' }, 'u1', false],
    ['co-owner of an owned token', { owner: 'u2', co: ['u1'] }, 'u1', true],
    ['co list without an owner', { co: ['u1'] }, 'u1', false],
    ['no user id', { owner: 'u1' }, undefined, false],
  ])('%s', (_case, fields, userId, expected) => {
    session.currentUser = null;
    expect(ownsToken(token(fields), userId)).toBe(expected);
  });
  it('defaults to the current user', () => {
    session.currentUser = { id: 'u1', email: '', name: 'A' };
    expect(ownsToken(token({ owner: 'u1' }))).toBe(true);
    session.currentUser = null;
    expect(ownsToken(token({ owner: 'u1' }))).toBe(false);
  });
  it('is false for a missing token', () => {
    expect(ownsToken(undefined, 'u1')).toBe(false);
  });
});

describe('hpColor', () => {
  it.each([
    [1, 'var(--green)'],
    [0.51, 'var(--green)'],
    [0.5, 'var(--gold)'],
    [0.26, 'var(--gold)'],
    [0.25, 'var(--blood)'],
    [0, 'var(--blood)'],
  ])('%s gives %s', (ratio, color) => {
    expect(hpColor(ratio)).toBe(color);
  });
});

describe('portrait addresses in style attributes', () => {
  it.each([
    ['data:image/png;base64,AAAA', true],
    ['blob:http://localhost:3000/1234', true],
    ['https://images.example/a.png', true],
    ['/portraits/a.png', true],
    ['http://elsewhere.example/a.png', false],
    ['javascript:alert(1)', false],
    ['data:text/html,<script>x</script>', false],
    ['', false],
  ])('%s accepted: %s', (url, accepted) => {
    expect(safeImageUrl(url) !== null).toBe(accepted);
  });

  it('cannot break out of the url or add declarations', () => {
    const img = 'https://x.example/a.png");position:fixed;background:url("https://track.example/&quot;';
    const host = document.createElement('div');
    host.innerHTML = `<div style="${escapeHtml(avatarStyle(token({ img })))}"></div>`;
    const avatar = host.firstElementChild as HTMLElement;
    expect(avatar.style.position).toBe('');
    expect(avatar.getAttribute('style')).toMatch(/^background-image:url\("https:\/\/x\.example\/a\.png[^"]*"\)$/);
  });

  it('falls back to the colour gradient for a refused address', () => {
    expect(avatarStyle(token({ img: 'javascript:alert(1)', color: '#000000' }))).toBe(
      'background:radial-gradient(circle at 35% 30%,rgb(40,40,40),rgb(0,0,0))',
    );
  });
});

describe('portrait addresses of another backend', () => {
  it('accepts the backend’s plain-http origin, and no other', async () => {
    vi.stubEnv('VITE_BACKEND_URL', 'http://127.0.0.1:54321');
    vi.resetModules();
    const { safeImageUrl: safe } = await import('./helpers');
    expect(safe('http://127.0.0.1:54321/storage/v1/object/public/assets/c1/pt1')).not.toBeNull();
    expect(safe('http://127.0.0.1:54322/a.png')).toBeNull();
    vi.unstubAllEnvs();
  });
});
