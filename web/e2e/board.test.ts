import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage } from './fixture';
import { initialTableState } from '../core/state';
import type { Token } from '../characters/types';
import { DEFAULT_FRAME, fitViewTransform } from '../board/geometry';
import type { ViewTransform } from '../board/view';

const STATE_KEY = 'tb-state-v4';

function tok(id: number, name: string, x: number, y: number): Token {
  return { id, name, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false };
}

// No maps, so the entry framing is the 16 × 10 cells around the origin and the view is known.
const TABLE = {
  ...initialTableState(),
  tokens: [tok(1, 'Aldric', -2, -1), tok(2, 'Gobelin', 0, -1), tok(3, 'Ogre', 3, 2)],
  nextId: 4,
  maps: [],
  walls: [],
  doors: [],
  sources: [],
  lights: false,
};

let page: Page;

async function savedTokens(): Promise<Token[]> {
  const raw = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  return raw ? (JSON.parse(raw).tokens as Token[]) : [];
}

async function entryView(): Promise<{ view: ViewTransform; left: number; top: number }> {
  const box = await page.evaluate(() => {
    const rect = document.querySelector('#cv')!.getBoundingClientRect();
    const style = getComputedStyle(document.querySelector('#app')!);
    const inset = (name: string) => parseFloat(style.getPropertyValue(name)) || 0;
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height, l: inset('--lw'), r: inset('--rw') };
  });
  const view = fitViewTransform(box, DEFAULT_FRAME, { l: box.l, r: box.r })!;
  return { view, left: box.left, top: box.top };
}

/** Screen position of a cell's centre, or of any world point given in cells. */
async function screenOf(cx: number, cy: number, view?: ViewTransform): Promise<{ x: number; y: number }> {
  const entry = await entryView();
  const v = view ?? entry.view;
  return { x: entry.left + v.x + cx * 64 * v.s, y: entry.top + v.y + cy * 64 * v.s };
}

async function drag(from: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
}

beforeAll(async () => {
  page = await openPage('/?local=1');
  await page.addInitScript(
    ([key, table]) => localStorage.setItem(key as string, table as string),
    [STATE_KEY, JSON.stringify(TABLE)],
  );
});

beforeEach(async () => {
  await page.reload();
  await page.waitForFunction(() => {
    const cv = document.querySelector<HTMLCanvasElement>('#cv');
    return !!cv && !document.querySelector<HTMLElement>('#app')?.hidden && cv.getBoundingClientRect().width > 0 && cv.width !== 300;
  });
  // Two frames so the first frame has run and the entry framing is in place.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
});

describe('board input on the local table', () => {
  it('drags a token to a snapped cell and saves only on release', async () => {
    const from = await screenOf(-1.5, -0.5);
    const to = await screenOf(1.6, 2.4);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 6 });
    expect((await savedTokens()).find((t) => t.id === 1)).toMatchObject({ x: -2, y: -1 });
    await page.mouse.up();
    const saved = await savedTokens();
    expect(saved.find((t) => t.id === 1)).toMatchObject({ x: 1, y: 2 });
    // The dragged token is now drawn on top: last in the list.
    expect(saved[saved.length - 1].id).toBe(1);
  });

  it('puts the token back when the right button is pressed during a drag', async () => {
    const from = await screenOf(-1.5, -0.5);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 150, from.y + 150, { steps: 5 });
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await page.mouse.up();
    // Had the drag survived, the left release would have saved the token where it was dropped.
    expect((await savedTokens()).find((t) => t.id === 1)).toMatchObject({ x: -2, y: -1 });
  });

  it('box-selects two tokens and drags them together', async () => {
    await drag(await screenOf(-2.5, -1.6), await screenOf(1.5, 0.4));
    await drag(await screenOf(-1.5, -0.5), await screenOf(-1.5, 1.5));
    const saved = await savedTokens();
    expect(saved.find((t) => t.id === 1)).toMatchObject({ x: -2, y: 1 });
    expect(saved.find((t) => t.id === 2)).toMatchObject({ x: 0, y: 1 });
    expect(saved.find((t) => t.id === 3)).toMatchObject({ x: 3, y: 2 });
  });

  it('duplicates the selected token with Ctrl+D', async () => {
    const at = await screenOf(3.5, 2.5);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('Control+d');
    const copy = (await savedTokens()).find((t) => t.id === 4);
    expect(copy).toMatchObject({ name: 'Ogre 2', size: 1 });
  });

  it('zooms about the pointer: the token under it stays under it', async () => {
    const { view } = await entryView();
    const at = await screenOf(0.5, -0.5);
    await page.mouse.move(at.x, at.y);
    await page.mouse.wheel(0, -120);
    await page.mouse.wheel(40, 0);
    const zoom = view.s * 1.1;
    // 4.4 cells at the new zoom lands on cell 4; had the zoom missed (or the sideways wheel
    // zoomed back), the same screen distance would be 4.84 cells and land on cell 5.
    await drag(at, { x: at.x + 4.4 * 64 * zoom, y: at.y });
    expect((await savedTokens()).find((t) => t.id === 2)).toMatchObject({ x: 4, y: -1 });
  });
});
