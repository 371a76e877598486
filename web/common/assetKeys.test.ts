import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeId } from './assetKeys';

afterEach(() => vi.restoreAllMocks());

describe('makeId', () => {
  it('is the prefix, the time in base 36 and four base-36 characters', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    expect(makeId('img')).toMatch(new RegExp(`^img${(1_700_000_000_000).toString(36)}[0-9a-z]{4}$`));
  });

  it('draws its characters from the cryptographic source, not Math.random', () => {
    const weak = vi.spyOn(Math, 'random');
    const strong = vi.spyOn(crypto, 'getRandomValues');
    makeId('t');
    expect(weak).not.toHaveBeenCalled();
    expect(strong).toHaveBeenCalled();
  });

  it('never repeats a key within one millisecond, even when the random source repeats', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_123);
    const ids = new Set(Array.from({ length: 2000 }, () => makeId('w')));
    expect(ids.size).toBe(2000);
    // A source stuck on one value for a while must not hand out the same key twice.
    let calls = 0;
    const real = crypto.getRandomValues.bind(crypto);
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
      calls++;
      if (calls <= 2 && array instanceof Uint8Array) array.fill(7);
      else real(array as Uint8Array);
      return array;
    });
    expect(makeId('x')).not.toBe(makeId('x'));
  });
});
