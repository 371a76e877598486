// The look and the undo history on a real local table: the theme taken at entry, undo steps made
// by dragging tokens, and the unread badge fed by real chat lines.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { openPage, waitForBoard, boardBox } from './fixture';
import { initialTableState } from '../core/state';
import type { Token } from '../model/token';
import { DEFAULT_FRAME, fitViewTransform } from '../common/boardGeometry';

const STATE_KEY = 'tb-state-v4';

function tok(id: number, name: string, x: number, y: number): Token {
  return { id, name, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false };
}

// No maps, so the entry framing is the 16 × 10 cells around the origin and the view is known.
const TABLE = {
  ...initialTableState(),
  tokens: [tok(1, 'Aldric', -2, -1), tok(2, 'Gobelin', 0, -1)],
  nextId: 3,
  maps: [],
  walls: [],
  doors: [],
  sources: [],
  lights: false,
};

async function openTable(table: object, query = '?local=1'): Promise<Page> {
  const page = await openPage('/');
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [STATE_KEY, JSON.stringify(table)]);
  await page.goto(page.url() + query);
  await waitForBoard(page);
  return page;
}

describe('theme at table entry', () => {
  it.each([
    ['cyber', 'cyber', '#ff8bed'],
    ['ocean', 'fantasy', '#f0d79a'],
  ])('a table stored with the theme %s opens in %s', async (stored, shown, goldHi) => {
    const page = await openTable({ ...TABLE, theme: stored });
    const seen = await page.evaluate(() => ({
      theme: document.body.dataset.theme,
      goldHi: getComputedStyle(document.body).getPropertyValue('--gold-hi').trim(),
    }));
    expect(seen).toEqual({ theme: shown, goldHi });
  });
});

describe('screen mode asked by the address', () => {
  it('starts a moment after the table is shown', async () => {
    const page = await openTable(TABLE, '?local=1&ecran=1');
    await page.waitForFunction(() => document.body.classList.contains('screen-mode'));
    expect(await page.evaluate(() => document.getElementById('screenExit')?.hidden)).toBe(false);
    expect(await page.textContent('#toast')).toBe('Mode écran de table · Échap pour quitter');
  });
});

describe('undo and redo of board changes', () => {
  let page: Page;
  const T0 = new Date('2025-03-01T20:00:00Z').getTime();

  beforeAll(async () => {
    page = await openTable(TABLE);
  });

  async function tokenAt(id: number): Promise<{ x: number; y: number }> {
    const raw = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
    const token = (JSON.parse(raw ?? '{}').tokens as Token[]).find((t) => t.id === id)!;
    return { x: token.x, y: token.y };
  }

  /** Drags a token from one cell to another, the save of its release stamped at `at`. */
  async function moveToken(from: [number, number], to: [number, number], at: number): Promise<void> {
    await page.clock.setFixedTime(at);
    const frame = await boardBox(page);
    const view = fitViewTransform(frame, DEFAULT_FRAME, { l: frame.l, r: frame.r })!;
    const screen = ([cx, cy]: [number, number]) => ({
      x: frame.left + view.x + (cx + 0.5) * 64 * view.s,
      y: frame.top + view.y + (cy + 0.5) * 64 * view.s,
    });
    const a = screen(from);
    const b = screen(to);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up();
  }

  const disabled = (id: string) => page.getAttribute(id, 'aria-disabled');

  it('starts with nothing to undo', async () => {
    expect(await disabled('#undoBtn')).toBe('true');
    expect(await disabled('#redoBtn')).toBe('true');
  });

  it('joins a change made exactly 700 ms after the previous one, and not one made later', async () => {
    await moveToken([-2, -1], [-2, 1], T0);
    await moveToken([-2, 1], [-2, 2], T0 + 700);
    await moveToken([-2, 2], [-2, 3], T0 + 1401);
    expect(await tokenAt(1)).toEqual({ x: -2, y: 3 });

    await page.keyboard.press('Control+z');
    expect(await tokenAt(1)).toEqual({ x: -2, y: 2 });
    expect(await page.textContent('#toast')).toBe('Annulé');
    await page.keyboard.press('Control+z');
    expect(await tokenAt(1)).toEqual({ x: -2, y: -1 });
    expect(await disabled('#undoBtn')).toBe('true');

    await page.click('#redoBtn');
    expect(await tokenAt(1)).toEqual({ x: -2, y: 2 });
    expect(await page.textContent('#toast')).toBe('Rétabli');
    await page.keyboard.press('Control+Shift+z');
    expect(await tokenAt(1)).toEqual({ x: -2, y: 3 });
    expect(await disabled('#redoBtn')).toBe('true');
  });

  it('forgets what could be redone once a new change is made', async () => {
    await page.keyboard.press('Control+z');
    expect(await disabled('#redoBtn')).toBe('false');
    await moveToken([0, -1], [1, -1], T0 + 5000);
    expect(await disabled('#redoBtn')).toBe('true');
    await page.keyboard.press('Control+y');
    expect(await page.textContent('#toast')).toBe('Rien à rétablir');
    expect(await tokenAt(1)).toEqual({ x: -2, y: 2 });
    expect(await tokenAt(2)).toEqual({ x: 1, y: -1 });

    // The new change is its own step: undoing it leaves the earlier undo in place.
    await page.click('#undoBtn');
    expect(await tokenAt(2)).toEqual({ x: 0, y: -1 });
    expect(await tokenAt(1)).toEqual({ x: -2, y: 2 });
  });

  it('leaves Ctrl+Z to the chat line while typing there', async () => {
    await moveToken([0, -1], [0, 1], T0 + 9000);
    await page.click('#chatInput');
    await page.keyboard.type('salut');
    await page.keyboard.press('Control+z');
    expect(await tokenAt(2)).toEqual({ x: 0, y: 1 });
    expect(await page.inputValue('#chatInput')).toBe('');
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
  });
});

describe('unread badge of a folded chat', () => {
  it('counts the lines that arrive while the chat is folded, up to "9+", and clears on unfolding', async () => {
    const page = await openTable(TABLE);
    const badge = () => page.evaluate(() => {
      const element = document.getElementById('chatUnread') as HTMLElement;
      return element.hidden || getComputedStyle(element).display === 'none' ? null : element.textContent;
    });
    await page.click('#chatFold');
    expect(await badge()).toBeNull();

    const say = async (text: string) => {
      await page.evaluate(() => (document.getElementById('chatInput') as HTMLInputElement).focus());
      await page.keyboard.type(text);
      await page.keyboard.press('Enter');
    };
    await say('/me hello');
    await page.waitForFunction(() => document.getElementById('chatUnread')?.textContent === '1');
    expect(await badge()).toBe('1');
    const badgeBox = (await page.locator('#chatUnread').boundingBox())!;
    const foldBox = (await page.locator('#chatFold').boundingBox())!;
    // A capsule on the fold button's top right corner.
    expect(badgeBox.x + badgeBox.width).toBeGreaterThan(foldBox.x + foldBox.width);
    expect(badgeBox.y).toBeLessThan(foldBox.y);

    for (let i = 2; i <= 10; i++) await say(`/me hello ${i}`);
    await page.waitForFunction(() => document.getElementById('chatUnread')?.textContent === '9+');

    await page.click('#chatFold');
    expect(await badge()).toBeNull();
    const atEnd = await page.evaluate(() => {
      const feed = document.getElementById('feed') as HTMLElement;
      return feed.scrollHeight - feed.clientHeight - feed.scrollTop < 2;
    });
    expect(atEnd).toBe(true);
    // Lines that arrive while the chat is shown are not counted.
    await say('/me encore');
    expect(await badge()).toBeNull();
  });
});
