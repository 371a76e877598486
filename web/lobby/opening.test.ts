import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { opening, openingVeil } from './opening';

describe('opening', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
  });
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('opens after 1.1 s, when the page may move on, and ends at 3.4 s', async () => {
    let opened = false;
    const run = opening('La <Tour>');
    void run.opened.then(() => (opened = true));
    const block = document.querySelector('.tbopen')!;
    expect(block.querySelector('h2')!.textContent).toBe('La <Tour>');
    await vi.advanceTimersByTimeAsync(1050);
    expect([block.classList.contains('open'), opened]).toEqual([false, false]);
    await vi.advanceTimersByTimeAsync(100);
    expect([block.classList.contains('open'), opened]).toEqual([true, true]);
    await vi.advanceTimersByTimeAsync(2300);
    expect(block.classList.contains('end')).toBe(true);
  });

  it('cancel stops the frames and takes the overlay away', async () => {
    const run = opening('Essai');
    await vi.advanceTimersByTimeAsync(200);
    run.cancel();
    expect(document.querySelector('.tbopen')).toBeNull();
  });
});

describe('openingVeil', () => {
  it.each([
    [0, 0.05],
    [1100, 0.15],
    [1275, 0.65],
    [1450, 1],
    [3000, 1],
  ])('at %i ms is %f', (t, open) => expect(openingVeil(t)).toBeCloseTo(open, 6));

  it('stays low and trembling before the burst', () => {
    for (let t = 0; t < 1100; t += 50) expect(openingVeil(t)).toBeLessThan(0.18);
  });
});
