import { beforeEach, expect, it } from 'vitest';
import { migrateLegacyStorage } from './legacy-storage';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

function contents(store: Storage): Record<string, string> {
  return Object.fromEntries(Array.from({ length: store.length }, (_, i) => store.key(i)!).map((k) => [k, store.getItem(k)!]));
}

it('renames legacy keys of both storages; an existing tb- value wins', () => {
  localStorage.setItem('tb-state-v4', 'new');
  localStorage.setItem('ovd-state-v4', 'old');
  localStorage.setItem('ovd-fold', '{"a":1}');
  localStorage.setItem('other', 'x');
  sessionStorage.setItem('ovd-join', 'ABC');
  migrateLegacyStorage();
  expect(contents(localStorage)).toEqual({ 'tb-state-v4': 'new', 'tb-fold': '{"a":1}', other: 'x' });
  expect(contents(sessionStorage)).toEqual({ 'tb-join': 'ABC' });
});

/** A storage whose writes fail as a full one does; reads and removals work. */
function fullStorage(initial: Record<string, string>): Storage {
  const data = new Map(Object.entries(initial));
  return {
    get length() {
      return data.size;
    },
    key: (i: number) => [...data.keys()][i] ?? null,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: () => {
      throw new DOMException('quota', 'QuotaExceededError');
    },
    removeItem: (k: string) => void data.delete(k),
    clear: () => data.clear(),
  };
}

it('keeps the legacy value when writing the new key fails, and stops there', () => {
  const store = fullStorage({ 'ovd-a': '1', 'ovd-b': '2' });
  const other = fullStorage({ 'ovd-c': '3' });
  migrateLegacyStorage(() => [store, other]);
  expect(store.getItem('ovd-b')).toBe('2');
  expect(store.getItem('ovd-a')).toBe('1');
  expect(other.getItem('ovd-c')).toBe('3');
});

it('still drops a legacy twin when the new key exists, even in a full storage', () => {
  const store = fullStorage({ 'tb-a': 'new', 'ovd-a': 'old' });
  migrateLegacyStorage(() => [store]);
  expect(store.getItem('ovd-a')).toBeNull();
  expect(store.getItem('tb-a')).toBe('new');
});

it('ignores a refused storage', () => {
  expect(() =>
    migrateLegacyStorage(() => {
      throw new DOMException('denied', 'SecurityError');
    }),
  ).not.toThrow();
});
