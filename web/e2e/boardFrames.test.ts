import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { baseURL, openPage, waitForBoard } from './fixture';

const STATE_KEY = 'tb-state-v4';
const ALDRIC = { id: 1, name: 'Aldric', color: '#2f5aa8', x: 5, y: 6, size: 1, hp: 5, max: 5, init: 0, vision: 9, hidden: false, pj: true };

/** The local table with the crypt; `still` leaves nothing on it that moves by itself. */
async function openTable(still: boolean, reducedMotion: 'reduce' | 'no-preference' = 'no-preference'): Promise<Page> {
  const table = { tokens: [ALDRIC], nextId: 2, maps: null, walls: null, doors: null, sources: still ? [] : null, lights: !still, fog: !still };
  const page = await openPage('/', { reducedMotion });
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STATE_KEY, JSON.stringify(table)]);
  await page.goto(baseURL() + '/?local=1');
  await waitForBoard(page);
  // Every frame the board draws saves the context at least once.
  await page.evaluate(() => {
    const ctx = document.querySelector<HTMLCanvasElement>('#cv')!.getContext('2d')!;
    const save = ctx.save.bind(ctx);
    const seen = { saves: 0 };
    (window as unknown as { boardDraws: typeof seen }).boardDraws = seen;
    ctx.save = () => {
      seen.saves++;
      save();
    };
  });
  return page;
}

/** Whether the board drew at all over `ms` milliseconds while `act` ran. */
async function drawsDuring(page: Page, ms: number, act: () => Promise<void> = async () => {}): Promise<number> {
  await page.evaluate(() => ((window as unknown as { boardDraws: { saves: number } }).boardDraws.saves = 0));
  await act();
  await page.waitForTimeout(ms);
  return page.evaluate(() => (window as unknown as { boardDraws: { saves: number } }).boardDraws.saves);
}

/** Waits until the board draws after `act`: on a loaded machine a frame can take a while to come. */
async function drawsAfter(page: Page, act: () => Promise<void> = async () => {}): Promise<void> {
  await page.evaluate(() => ((window as unknown as { boardDraws: { saves: number } }).boardDraws.saves = 0));
  await act();
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { boardDraws: { saves: number } }).boardDraws.saves), { timeout: 10_000 })
    .toBeGreaterThan(0);
}

describe('board frames', () => {
  it('an idle board with nothing moving stops drawing, and input or a change draws it again', async () => {
    const page = await openTable(true);
    await page.waitForTimeout(300);
    expect(await drawsDuring(page, 600)).toBe(0);
    await drawsAfter(page, () => page.mouse.move(700, 450));
    await page.waitForTimeout(200);
    expect(await drawsDuring(page, 400)).toBe(0);
    // A change that is no input: the window resized.
    await drawsAfter(page, () => page.setViewportSize({ width: 1400, height: 880 }));
  });

  it('drifting fog and flickering torches keep drawing the board, and stop under reduced motion', async () => {
    const moving = await openTable(false);
    await drawsAfter(moving);
    const still = await openTable(false, 'reduce');
    await still.waitForTimeout(300);
    expect(await drawsDuring(still, 600)).toBe(0);
  });
});
