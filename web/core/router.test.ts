import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { withTimeout } from './router';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const later = <T>(ms: number, settle: () => T) => new Promise<T>((resolve) => setTimeout(() => resolve(settle()), ms));

it.each([
  ['an answer in time', 7999, 'ok', 'ok'],
  ['an answer after the limit', 8001, 'ok', 'Le serveur ne répond pas'],
])('%s', async (_case, delay, answer, expected) => {
  const result = withTimeout(later(delay, () => answer), 8000).catch((error: Error) => error.message);
  await vi.advanceTimersByTimeAsync(9000);
  await expect(result).resolves.toBe(expected);
});

it('passes an earlier failure through unchanged', async () => {
  const failure = new Error('réseau');
  await expect(withTimeout(Promise.reject(failure), 8000)).rejects.toBe(failure);
});
