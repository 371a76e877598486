import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

let copies: typeof import('./localCopy');
const TABLE = JSON.stringify({ tokens: [{ id: 1, hp: 7 }] });

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(Date.parse('2026-03-01T10:00:00.000Z'));
  vi.resetModules();
  localStorage.clear();
  copies = await import('./localCopy');
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the copy a reload opens', () => {
  it.each([
    ['the backend never acknowledged, nobody saved since', [], '2026-03-01T09:59:00.000Z', true],
    ['the backend acknowledged', ['ack'], '2026-03-01T09:59:00.000Z', false],
    ['another device saved after it', [], '2026-03-01T10:00:01.000Z', false],
    ['a later change the backend never acknowledged, after an acknowledged one', ['ack', 'later'], '2026-03-01T10:00:05.000Z', true],
    ['the backend holds no table yet', [], null, false],
  ])('is this browser’s when %s', (_case, steps, storedAt, taken) => {
    copies.storeLocalCopy('c1', TABLE);
    for (const step of steps) {
      vi.advanceTimersByTime(10_000);
      if (step === 'ack') copies.markCopyAcknowledged('c1', true);
      else copies.storeLocalCopy('c1', TABLE);
    }
    expect(copies.unacknowledgedCopy('c1', storedAt)).toEqual(taken ? JSON.parse(TABLE) : null);
  });

  it('is given up once not taken: a second reload opens the backend’s', () => {
    copies.storeLocalCopy('c1', TABLE);
    expect(copies.unacknowledgedCopy('c1', '2026-03-01T11:00:00.000Z')).toBeNull();
    expect(copies.unacknowledgedCopy('c1', '2026-03-01T09:00:00.000Z')).toBeNull();
  });

  it('keeps what changed after a save that acknowledged an earlier table', () => {
    copies.storeLocalCopy('c1', TABLE);
    vi.advanceTimersByTime(10_000);
    copies.markCopyAcknowledged('c1', false);
    expect(copies.unacknowledgedCopy('c1', '2026-03-01T10:00:09.000Z')).toEqual(JSON.parse(TABLE));
  });
});
