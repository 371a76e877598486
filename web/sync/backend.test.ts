import { beforeEach, describe, expect, it, vi } from 'vitest';
import { REMEMBER_KEY, sessionStore } from './backend';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  vi.restoreAllMocks();
});

describe('the sign-in session store', () => {
  it.each([
    ['"0"', '0', sessionStorage, localStorage],
    ['"1"', '1', localStorage, sessionStorage],
    ['nothing', null, localStorage, sessionStorage],
  ])('with %s under tb-remember, keeps the session in the right storage', (_case, remember, kept, other) => {
    if (remember !== null) localStorage.setItem(REMEMBER_KEY, remember);
    sessionStore.setItem('sb-auth', 'S');
    expect(kept.getItem('sb-auth')).toBe('S');
    expect(other.getItem('sb-auth')).toBeNull();
    expect(sessionStore.getItem('sb-auth')).toBe('S');
  });

  it('removes the session from both storages', () => {
    localStorage.setItem('sb-auth', 'a');
    sessionStorage.setItem('sb-auth', 'b');
    sessionStore.removeItem('sb-auth');
    expect(localStorage.getItem('sb-auth')).toBeNull();
    expect(sessionStorage.getItem('sb-auth')).toBeNull();
  });

  it('never lets a storage error escape', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(sessionStore.getItem('k')).toBeNull();
    expect(() => sessionStore.setItem('k', 'v')).not.toThrow();
    expect(() => sessionStore.removeItem('k')).not.toThrow();
  });
});
