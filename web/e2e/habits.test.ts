// Keys users press out of habit on the local table: Escape lets go of what is on top, Ctrl+Z
// while drawing walls takes back one corner.
import type { Page } from 'playwright-core';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { openPage, reloadClean, reloadWithTable, tokenCentre } from './fixture';
import type { Token } from '../model/token';
import type { Wall } from '../model/vision';
import type { ViewTransform } from '../model/board';

const STATE_KEY = 'tb-state-v4';
const CELL = 64;

interface Seam {
  state: { tokens: Token[]; walls: Wall[] };
  ui: { view: ViewTransform; wallStart: { x: number; y: number } | null; sheetTokenId: number | null };
  routines: { openSheet(id: number): void };
}

let page: Page;

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

beforeEach(async () => {
  await reloadClean(page);
});

function read<T>(pick: (seam: Seam) => T): Promise<T> {
  return page.evaluate(`(${pick.toString()})(window.__tbTest)`) as Promise<T>;
}

const shown = (selector: string) => page.locator(selector).isVisible();

async function screenOf(x: number, y: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([x, y]) => {
      const { view } = (window as unknown as { __tbTest: Seam }).__tbTest.ui;
      const rect = document.querySelector('#cv')!.getBoundingClientRect();
      return { x: rect.left + view.x + x * view.s, y: rect.top + view.y + y * view.s };
    },
    [x, y],
  );
}

describe('Escape', () => {
  it('during a token drag puts the token back, and the release saves nothing', async () => {
    const from = await tokenCentre(page, 1);
    const before = await read((s) => s.state.tokens.find((t) => t.id === 1)!);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 160, from.y - 90, { steps: 6 });
    await expect.poll(() => read((s) => s.state.tokens.find((t) => t.id === 1)!.x), { timeout: 10_000 }).not.toBe(before.x);
    await page.keyboard.press('Escape');
    expect(await read((s) => s.state.tokens.find((t) => t.id === 1)!)).toMatchObject({ x: before.x, y: before.y });
    // The pointer goes on moving and lets go: the drag is over, nothing follows it.
    await page.mouse.move(from.x + 220, from.y + 40, { steps: 4 });
    await page.mouse.up();
    expect(await read((s) => s.state.tokens.find((t) => t.id === 1)!)).toMatchObject({ x: before.x, y: before.y });
    expect(await page.evaluate((key) => localStorage.getItem(key), STATE_KEY)).toBeNull();
  });

  // Each floating panel, opened by its button, under an open sheet: the sheet goes first.
  const PANELS = [
    { button: '#soundBtn', panel: '#ambPanel' },
    { button: '#scenesBtn', panel: '#scenesPanel' },
    { button: '#camBtn', panel: '#camPanel' },
    { button: '#fogBtn', panel: '#fogPanel' },
    { button: '#vfxBtn', panel: '#vfxPanel' },
  ];
  it.each(PANELS)('closes the sheet window, then $panel', async ({ button, panel }) => {
    await page.click(button);
    await page.waitForSelector(`${panel}:not([hidden])`);
    await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.openSheet(1));
    await page.waitForSelector('#sheetWin:not([hidden])');
    // The focus on the page, as after a click on the board.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press('Escape');
    await page.waitForSelector('#sheetWin', { state: 'hidden' });
    expect(await shown(panel)).toBe(true);
    await page.keyboard.press('Escape');
    await page.waitForSelector(panel, { state: 'hidden' });
  });

  it('typed in a field of the sheet stays the field’s', async () => {
    await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.openSheet(1));
    const field = page.locator('#sheetWin input[type="text"], #sheetWin input:not([type]), #sheetWin textarea').first();
    await field.focus();
    await page.keyboard.press('Escape');
    expect(await shown('#sheetWin')).toBe(true);
  });
});

describe('the fog button', () => {
  it('looks otherwise while its brush paints', async () => {
    const look = () =>
      page.$eval('#fogBtn', (b) => {
        const style = getComputedStyle(b);
        return [style.boxShadow, style.backgroundColor, style.borderColor].join(' | ');
      });
    await page.click('#fogBtn');
    await page.waitForSelector('#fogPanel:not([hidden])');
    if ((await page.locator('[data-fogpaint="reveal"]').count()) === 0) await page.click('[data-fogset="on"]');
    await page.mouse.move(5, 5);
    const idle = await look();
    await page.click('[data-fogpaint="reveal"]');
    await page.mouse.move(5, 5);
    expect(await page.$eval('#fogBtn', (b) => b.classList.contains('paint'))).toBe(true);
    expect(await look()).not.toBe(idle);
  });
});

describe('Ctrl+Z while drawing a wall chain', () => {
  it('takes back the last corner, then the first, and the chain goes on from the corner before', async () => {
    await reloadWithTable(page, { maps: null, walls: [], doors: [], sources: [], marks: [], tokens: [], grid: true, fog: false });
    await page.click('#editBtn');
    await page.addStyleTag({ content: '#mapEditor { pointer-events: none; }' });
    await page.$eval('#ltools [data-tool="wall"]', (b) => (b as HTMLElement).click());
    const click = async (x: number, y: number) => {
      const p = await screenOf(x * CELL, y * CELL);
      await page.mouse.click(p.x, p.y);
    };
    const walls = () => read((s) => s.state.walls.map((w) => [w.x1, w.y1, w.x2, w.y2]));
    // Faster than one undo step apart: the history alone would take the whole chain back.
    await click(2, 2);
    await click(5, 2);
    await click(5, 5);
    await click(8, 5);
    expect(await walls()).toHaveLength(3);
    await page.keyboard.press('Control+z');
    expect(await walls()).toEqual([
      [128, 128, 320, 128],
      [320, 128, 320, 320],
    ]);
    expect(await read((s) => s.ui.wallStart)).toEqual({ x: 320, y: 320 });
    await click(2, 5);
    expect(await walls()).toEqual([
      [128, 128, 320, 128],
      [320, 128, 320, 320],
      [320, 320, 128, 320],
    ]);
    for (let i = 0; i < 3; i++) await page.keyboard.press('Control+z');
    expect(await walls()).toEqual([]);
    expect(await read((s) => s.ui.wallStart)).toEqual({ x: 128, y: 128 });
    // With no wall left in the chain, the first corner goes.
    await page.keyboard.press('Control+z');
    expect(await read((s) => s.ui.wallStart)).toBeNull();
  });
});
