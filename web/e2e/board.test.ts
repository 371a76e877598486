import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, waitForBoard, boardBox, reloadClean } from './fixture';
import { CELL_SIZE, DEMO_MAP_COLS, DEMO_MAP_ROWS } from '../core/state';
import type { Token } from '../model/token';
import type { Door } from '../model/vision';
import { fitViewTransform } from '../common/boardGeometry';
import type { ViewTransform } from '../model/board';

// The demonstration table as `/?local=1` opens it: the crypt at the origin, Aldric at (5, 6),
// Sélène at (6, 7), a Gobelin at (11, 4), a hidden one at (13, 3), the Ogre (two cells) at (13, 9),
// the crypt's door from (9, 11) to (9, 12). With nothing remembered the entry framing fits the crypt.
const STATE_KEY = 'tb-state-v4';
const CRYPT = { x: 0, y: 0, w: DEMO_MAP_COLS * CELL_SIZE, h: DEMO_MAP_ROWS * CELL_SIZE };

let page: Page;

async function savedTable(): Promise<{ tokens: Token[]; doors: Door[] } | null> {
  const raw = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  return raw ? JSON.parse(raw) : null;
}

async function savedToken(id: number): Promise<Token | undefined> {
  return (await savedTable())?.tokens.find((t) => t.id === id);
}

async function entryView(): Promise<{ view: ViewTransform; left: number; top: number }> {
  const box = await boardBox(page);
  const view = fitViewTransform(box, CRYPT, { l: box.l, r: box.r })!;
  return { view, left: box.left, top: box.top };
}

/** Screen position of a world point given in cells, at the entry framing unless told otherwise. */
async function screenOf(cx: number, cy: number, view?: ViewTransform): Promise<{ x: number; y: number }> {
  const entry = await entryView();
  const v = view ?? entry.view;
  return { x: entry.left + v.x + cx * CELL_SIZE * v.s, y: entry.top + v.y + cy * CELL_SIZE * v.s };
}

async function drag(from: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
}

/** Waits for the chat feed's last line to hold the text. */
async function feedEndsWith(text: string): Promise<void> {
  await page.waitForFunction((t) => document.querySelector('#feed')?.lastElementChild?.textContent?.includes(t), text, { timeout: 3000 });
}
const toastText = () => page.evaluate(() => document.querySelector('#toast')?.textContent ?? '');

beforeAll(async () => {
  page = await openPage('/?local=1');
});

beforeEach(async () => {
  // Every test starts from the untouched demonstration table.
  await reloadClean(page);
});

describe('board input on the demonstration table', () => {
  it('drags a token to a snapped cell, on top of the others, and saves only on release', async () => {
    const from = await screenOf(5.5, 6.5);
    const to = await screenOf(8.6, 4.4);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 6 });
    expect(await savedTable()).toBeNull();
    await page.mouse.up();
    const saved = await savedTable();
    expect(saved?.tokens.find((t) => t.id === 1)).toMatchObject({ x: 8, y: 4 });
    expect(saved?.tokens[saved.tokens.length - 1].id).toBe(1);
    // The selected token now speaks in the chat.
    expect(await page.inputValue('#speaker')).toBe('1');
  });

  it('places a token at hundredths of a cell when Alt is held with the grid on', async () => {
    const from = await screenOf(5.5, 6.5);
    const to = await screenOf(8.75, 4.25);
    await page.keyboard.down('Alt');
    await drag(from, to);
    await page.keyboard.up('Alt');
    const moved = await savedToken(1);
    expect(moved!.x).toBeCloseTo(8.25, 1);
    expect(moved!.y).toBeCloseTo(3.75, 1);
    expect(Number.isInteger(moved!.x)).toBe(false);
  });

  it('puts the token back when the right button is pressed during a drag', async () => {
    const from = await screenOf(5.5, 6.5);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 150, from.y - 100, { steps: 5 });
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await page.mouse.up();
    // Had the drag survived, the left release would have saved the token where it was dropped.
    expect(await savedTable()).toBeNull();
  });

  it('box-selects the two heroes, says so and drags them together', async () => {
    await drag(await screenOf(4.6, 5.6), await screenOf(7.4, 8.4));
    expect(await toastText()).toBe('2 jetons sélectionnés : glisse-les ensemble, Suppr pour les ranger, Ctrl+D pour les copier');
    await drag(await screenOf(5.5, 6.5), await screenOf(8.5, 4.5));
    const saved = await savedTable();
    expect(saved?.tokens.find((t) => t.id === 1)).toMatchObject({ x: 8, y: 4 });
    expect(saved?.tokens.find((t) => t.id === 2)).toMatchObject({ x: 9, y: 5 });
    expect(saved?.tokens.find((t) => t.id === 3)).toMatchObject({ x: 11, y: 4 });
  });

  it('stows a token dropped on the side column', async () => {
    const side = await page.evaluate(() => {
      const r = document.querySelector('#side')!.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    const from = await screenOf(5.5, 6.5);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(side.x, side.y, { steps: 6 });
    expect(await page.getAttribute('#side', 'class')).toContain('droptarget');
    await page.mouse.up();
    expect(await toastText()).toBe('Rangé dans la réserve · Ctrl+Z pour annuler');
    expect(await savedToken(1)).toBeUndefined();
    const saved = JSON.parse((await page.evaluate((k) => localStorage.getItem(k), STATE_KEY))!);
    // Back in the reserve where it was picked up, not where the pointer let go.
    expect(saved.roster.find((t: { id: number }) => t.id === 1)).toMatchObject({ x: 5, y: 6 });
  });

  it('pans with Space after a click on a tool bar button', async () => {
    await page.click('.layerbtn[data-layer="tok"]');
    const ground = await screenOf(3.5, 9.5);
    const shift = { x: 3 * CELL_SIZE * (await entryView()).view.s, y: 0 };
    await page.mouse.move(ground.x, ground.y);
    await page.keyboard.down('Space');
    await page.mouse.down();
    await page.mouse.move(ground.x + shift.x, ground.y, { steps: 5 });
    await page.mouse.up();
    await page.keyboard.up('Space');
    // Aldric is now three cells further right on screen: a drag from there moves him.
    const hero = await screenOf(5.5, 6.5);
    await drag({ x: hero.x + shift.x, y: hero.y }, { x: hero.x + shift.x, y: hero.y + 2 * CELL_SIZE * (await entryView()).view.s });
    const moved = await savedToken(1);
    expect(moved!.x).toBeCloseTo(5, 0);
    expect(moved!.y).toBeCloseTo(8, 0);
  });

  it('a 4-pixel wiggle on empty ground is a click, a 5-pixel one draws a box', async () => {
    const hero = await screenOf(5.5, 6.5);
    const ground = await screenOf(3.5, 9.5);
    const aldrics = async () => (await savedTable())?.tokens.filter((t) => t.name.startsWith('Aldric')).length;
    await page.mouse.click(hero.x, hero.y);
    // With Shift a click on the ground keeps the selection: the copy below proves it is still there.
    await page.keyboard.down('Shift');
    await drag(ground, { x: ground.x + 2, y: ground.y + 2 });
    await page.keyboard.up('Shift');
    await page.keyboard.press('Control+d');
    expect(await aldrics()).toBe(2);
    // Five pixels make an empty box, which deselects even with Shift: Ctrl+D then copies nothing.
    await page.keyboard.down('Shift');
    await drag(ground, { x: ground.x + 3, y: ground.y + 2 });
    await page.keyboard.up('Shift');
    await page.keyboard.press('Control+d');
    expect(await aldrics()).toBe(2);
    // A plain click on the ground deselects as well.
    await page.mouse.click(hero.x, hero.y);
    await page.mouse.click(ground.x, ground.y);
    await page.keyboard.press('Control+d');
    expect(await aldrics()).toBe(2);
  });

  it('duplicates the selected token with Ctrl+D beside it and says so in the chat', async () => {
    const at = await screenOf(14, 10);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('Control+d');
    const copy = await savedToken(6);
    expect(copy).toMatchObject({ name: 'Ogre 2', size: 2 });
    await feedEndsWith('Copie posée : Ogre 2.');
  });

  it('zooms about the pointer: the token under it stays under it', async () => {
    const { view } = await entryView();
    const at = await screenOf(11.5, 4.5);
    await page.mouse.move(at.x, at.y);
    await page.mouse.wheel(0, -120);
    await page.mouse.wheel(40, 0);
    const zoom = view.s * 1.1;
    // 2.4 cells at the new zoom lands two cells down; had the zoom missed (or the sideways wheel
    // zoomed back), the same screen distance would be 2.64 cells and land three cells down.
    await drag(at, { x: at.x, y: at.y + 2.4 * CELL_SIZE * zoom });
    expect(await savedToken(3)).toMatchObject({ x: 11, y: 6 });
  });

  it('opens the crypt door with a click and closes it again, each time with its chat line', async () => {
    const door = await screenOf(9, 11.5);
    await page.mouse.click(door.x, door.y);
    expect((await savedTable())?.doors[0].open).toBe(true);
    await feedEndsWith('Une porte grince et s’ouvre.');
    await page.mouse.click(door.x, door.y);
    expect((await savedTable())?.doors[0].open).toBe(false);
    await feedEndsWith('Une porte se referme lourdement.');
  });

  it('resizes with the corner handle and reports the new size', async () => {
    const hero = await screenOf(5.5, 6.5);
    await page.mouse.click(hero.x, hero.y);
    await drag(await screenOf(6, 7), await screenOf(7.02, 8.02));
    expect(await savedToken(1)).toMatchObject({ size: 2 });
    await feedEndsWith('Aldric : 2 × 2 cases · 3 m.');
  });

  it('switches the working layer: its button is pressed, the toast says so, and tokens of other layers stay put', async () => {
    await page.click('.layerbtn[data-layer="decor"]');
    expect(await toastText()).toBe('Calque du décor : sous les jetons');
    expect(await page.getAttribute('.layerbtn[data-layer="decor"]', 'aria-pressed')).toBe('true');
    expect(await page.getAttribute('.layerbtn[data-layer="tok"]', 'aria-pressed')).toBe('false');
    // On the decor layer a press on Aldric draws a box instead of moving him.
    await drag(await screenOf(5.5, 6.5), await screenOf(8.5, 4.5));
    expect((await savedTable())?.tokens.find((t) => t.id === 1) ?? { x: 5, y: 6 }).toMatchObject({ x: 5, y: 6 });
    await page.click('.layerbtn[data-layer="tok"]');
    expect(await toastText()).toBe('Calque des jetons');
  });

  it('shows the resize and rotate cursors over the selected token’s handles', async () => {
    const hero = await screenOf(5.5, 6.5);
    await page.mouse.click(hero.x, hero.y);
    const corner = await screenOf(6, 7);
    await page.mouse.move(corner.x, corner.y);
    expect(await page.getAttribute('#cv', 'class')).toContain('hsize');
    const top = await screenOf(5.5, 6);
    await page.mouse.move(top.x, top.y - 26);
    expect(await page.getAttribute('#cv', 'class')).toContain('hrot');
  });

  it('keeps the save’s size through Ctrl+Z and Ctrl+Y', async () => {
    const saved = () => page.evaluate((key) => localStorage.getItem(key) ?? '', STATE_KEY);
    await drag(await screenOf(5.5, 6.5), await screenOf(8.5, 4.5));
    const first = await saved();
    // Past the grouping window, the second move is a step of its own.
    await page.waitForTimeout(800);
    await drag(await screenOf(8.5, 4.5), await screenOf(9.5, 2.5));
    const second = await saved();
    await page.keyboard.press('Control+z');
    expect((await saved()).length).toBe(first.length);
    expect(await saved()).toBe(first);
    await page.keyboard.press('Control+y');
    expect((await saved()).length).toBe(second.length);
    expect(await savedToken(1)).toMatchObject({ x: 9, y: 2 });
  });
});
