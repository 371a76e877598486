import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { showToast } from './toast';

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = '<div id="toast" hidden></div>';
});
afterEach(() => vi.useRealTimers());

const toast = () => document.getElementById('toast')!;

it('shows plain text for 1,400 ms', () => {
  showToast('<i>Jeton</i> copié');
  expect(toast().hidden).toBe(false);
  expect(toast().textContent).toBe('<i>Jeton</i> copié');
  vi.advanceTimersByTime(1399);
  expect(toast().hidden).toBe(false);
  vi.advanceTimersByTime(1);
  expect(toast().hidden).toBe(true);
});

it('a second toast 1,000 ms later shows at once and stays 1,400 ms after its own call', () => {
  showToast('premier');
  vi.advanceTimersByTime(1000);
  showToast('second');
  expect(toast().textContent).toBe('second');
  vi.advanceTimersByTime(1399);
  expect(toast().hidden).toBe(false);
  vi.advanceTimersByTime(1);
  expect(toast().hidden).toBe(true);
});
