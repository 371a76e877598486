import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { boardBox, nextFrames, openPage, reloadClean, waitForBoard } from './fixture';
import { CELL_SIZE } from '../core/state';
import type { Mark, ViewTransform } from '../model/board';

// The local demonstration table with the grid on. Every text the board draws is recorded, so
// that the labels drawn on the canvas can be read back.
const STATE_KEY = 'tb-state-v4';

let page: Page;

/** What the init script adds to the page's window. */
interface Recorded {
  __drawnTexts: string[];
  __arcs: [number, number][];
  __tbTest: { ui?: { view: ViewTransform; fogBrushMode: string | false } };
}

async function savedMarks(): Promise<Mark[]> {
  const raw = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  return raw ? (JSON.parse(raw).marks as Mark[]) : [];
}

const view = () => page.evaluate(() => ({ ...(window as unknown as Recorded).__tbTest.ui!.view }));

/** Screen position of a world point given in cells, with the current view. */
async function screenOf(cx: number, cy: number): Promise<{ x: number; y: number }> {
  const box = await boardBox(page);
  const v = await view();
  return { x: box.left + v.x + cx * CELL_SIZE * v.s, y: box.top + v.y + cy * CELL_SIZE * v.s };
}

/** The texts drawn by the next frames. */
async function textsDrawn(): Promise<string[]> {
  await page.evaluate(() => {
    (window as unknown as Recorded).__drawnTexts = [];
    // The board draws only when something changes: a write through the test seam asks for a frame.
    const seam = (window as unknown as { __tbTest: { ui: { view: unknown } } }).__tbTest;
    seam.ui.view = seam.ui.view;
  });
  await nextFrames(page);
  return page.evaluate(() => (window as unknown as Recorded).__drawnTexts);
}

async function press(at: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
}

async function drag(at: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await press(at, to);
  await page.mouse.up();
}

const tool = (name: string) => page.click(`[data-pt="${name}"]`);

beforeAll(async () => {
  page = await openPage('/?local=1');
  await page.context().addInitScript(() => {
    (window as unknown as Recorded).__tbTest = {};
    (window as unknown as Recorded).__drawnTexts = [];
    (window as unknown as Recorded).__arcs = [];
    const arc = CanvasRenderingContext2D.prototype.arc;
    CanvasRenderingContext2D.prototype.arc = function (x: number, y: number, ...rest: [number, number, number, boolean?]) {
      (window as unknown as Recorded).__arcs.push([x, y]);
      return arc.call(this, x, y, ...rest);
    };
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text: string, ...rest: [number, number, number?]) {
      (window as unknown as Recorded).__drawnTexts.push(text);
      return fillText.call(this, text, ...rest);
    };
  });
});

beforeEach(async () => {
  // Every test starts from the untouched demonstration table.
  await reloadClean(page);
});

describe('templates', () => {
  it.each([
    ['cone', [3, 3], [5.6, 3], 'cône 4,5 m', 3],
    ['circle', [8, 8], [8, 10.2], 'rayon 3 m', 2],
    ['line', [4.5, 10.5], [7.4, 10.5], 'ligne 4,5 m', 3],
  ] as const)('%s: snapped length, label while dragging, kept on release', async (kind, from, to, label, cells) => {
    await tool(kind);
    await press(await screenOf(from[0], from[1]), await screenOf(to[0], to[1]));
    expect(await textsDrawn()).toContain(label);
    await page.mouse.up();
    const [mark] = await savedMarks();
    expect(mark).toMatchObject({ kind, x: from[0] * CELL_SIZE, y: from[1] * CELL_SIZE, color: '#c4524a' });
    expect(Math.hypot(mark.ex! - mark.x!, mark.ey! - mark.y!)).toBeCloseTo(cells * CELL_SIZE);
    expect(mark.id).toMatch(/^m/);
    // Once kept, the label goes.
    expect(await textsDrawn()).not.toContain(label);
  });

  it('a click without a drag leaves no template, a right press drops the one in progress', async () => {
    await tool('circle');
    const at = await screenOf(8, 8);
    await page.mouse.click(at.x + 3, at.y);
    await press(at, await screenOf(8, 11));
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await page.mouse.up();
    expect(await savedMarks()).toEqual([]);
    expect(await textsDrawn()).not.toContain('rayon 4,5 m');
  });
});

describe('ruler', () => {
  it('measures in cells with the grid on and in metres with it off, and leaves nothing', async () => {
    await tool('ruler');
    await press(await screenOf(2.3, 2.8), await screenOf(5.6, 4.1));
    expect(await textsDrawn()).toContain('4,5 m · 3 cases');
    await page.mouse.up();
    expect(await textsDrawn()).not.toContain('4,5 m · 3 cases');
    await page.click('#gridBtn');
    expect(await page.getAttribute('#gridBtn', 'aria-pressed')).toBe('false');
    await press(await screenOf(2, 2), await screenOf(5, 6));
    expect(await textsDrawn()).toContain('7,5 m');
    await page.mouse.up();
    expect(await savedMarks()).toEqual([]);
  });
});

describe('strokes, eraser, ink and clearing', () => {
  it('draws a stroke, erases it, and pans where nothing lies', async () => {
    await tool('draw');
    const a = await screenOf(3, 12);
    await page.mouse.click(a.x, a.y);
    expect(await savedMarks()).toEqual([]);
    await drag(a, await screenOf(6, 12.5));
    const [stroke] = await savedMarks();
    expect(stroke.kind).toBe('draw');
    expect(stroke.pts!.length).toBeGreaterThanOrEqual(4);
    expect(stroke.pts!.every(Number.isInteger)).toBe(true);

    await tool('erase');
    const before = await view();
    await drag(await screenOf(3.5, 1.5), await screenOf(4.5, 2.5));
    expect((await view()).x).not.toBe(before.x);
    expect(await savedMarks()).toHaveLength(1);
    const on = await screenOf(4.5, 12.25);
    await page.mouse.click(on.x, on.y);
    expect(await savedMarks()).toEqual([]);
  });

  it('the ink button turns the colour of new marks; clearing keeps the notes', async () => {
    await page.click('#inkBtn');
    expect(await page.$eval('#inkSw', (el) => (el as HTMLElement).style.background)).toBe('rgb(231, 199, 124)');
    await tool('circle');
    await drag(await screenOf(8, 8), await screenOf(9, 8));
    await tool('note');
    const at = await screenOf(3, 3);
    await page.mouse.click(at.x, at.y);
    await page.fill('#noteText', 'Trésor');
    await page.press('#noteText', 'Enter');
    expect((await savedMarks()).map((m) => [m.kind, m.color])).toEqual([
      ['circle', '#e7c77c'],
      ['note', undefined],
    ]);
    await page.click('#clearMarks');
    expect((await savedMarks()).map((m) => m.kind)).toEqual(['note']);
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Les gabarits et dessins sont effacés de la carte.'));
  });
});

describe('notes', () => {
  it('writes a note, edits it in place, and deletes it when emptied', async () => {
    await tool('note');
    const at = await screenOf(10, 5);
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => document.activeElement?.id === 'noteText');
    expect(await page.getAttribute('#noteText', 'placeholder')).toBe('Note secrète…');
    expect(await page.getAttribute('#noteText', 'maxlength')).toBe('80');
    await page.keyboard.type('Piège à ours');
    // A note's label is drawn once, into the note's bitmap, when the note appears.
    await page.evaluate(() => ((window as unknown as Recorded).__drawnTexts = []));
    await page.click('#noteOk');
    expect(await page.isHidden('#noteEdit')).toBe(true);
    const [note] = await savedMarks();
    expect(note).toMatchObject({ kind: 'note', text: 'Piège à ours' });
    await nextFrames(page);
    expect(await page.evaluate(() => (window as unknown as Recorded).__drawnTexts)).toContain('Piège à ours');

    await page.mouse.click(at.x + 2, at.y + 2);
    expect(await page.inputValue('#noteText')).toBe('Piège à ours');
    await page.fill('#noteText', 'Piège désarmé');
    await page.press('#noteText', 'Enter');
    expect(await savedMarks()).toEqual([{ ...note, text: 'Piège désarmé' }]);

    // Hidden in the players' view.
    await page.click('#viewBtn');
    expect(await page.isVisible('#pvBadge')).toBe(true);
    expect(await textsDrawn()).not.toContain('Piège désarmé');
    await page.click('#viewBtn');

    await page.mouse.click(at.x, at.y);
    await page.fill('#noteText', '   ');
    await page.press('#noteText', 'Enter');
    expect(await savedMarks()).toEqual([]);
  });

  it('Escape closes the editor without keeping a new note', async () => {
    await tool('note');
    const at = await screenOf(10, 5);
    await page.mouse.click(at.x, at.y);
    await page.fill('#noteText', 'Oublié');
    await page.press('#noteText', 'Escape');
    expect(await page.isHidden('#noteEdit')).toBe(true);
    expect(await savedMarks()).toEqual([]);
  });

  it('opened beside the side column, the editor stays on the uncovered board and its OK button takes the click', async () => {
    await tool('note');
    const box = await boardBox(page);
    // Below the map settings bar.
    await page.mouse.click(box.left + box.width - box.r - 20, box.top + box.height - 150);
    const editor = (await page.locator('#noteEdit').boundingBox())!;
    expect(editor.x + editor.width).toBeLessThanOrEqual(box.left + box.width - box.r);
    await page.keyboard.type('Porte secrète');
    await page.click('#noteOk');
    expect(await savedMarks()).toMatchObject([{ kind: 'note', text: 'Porte secrète' }]);
  });
});

describe('tool bars', () => {
  it('presses the chosen tool, shows the crosshair and says what the fog brush does', async () => {
    const pressed = () => page.$$eval('[data-pt][aria-pressed="true"]', (els) => els.map((e) => (e as HTMLElement).dataset.pt));
    const cross = () => page.$eval('#cv', (cv) => cv.classList.contains('cross'));
    expect(await pressed()).toEqual(['select']);
    expect(await cross()).toBe(false);
    await tool('cone');
    expect(await pressed()).toEqual(['cone']);
    expect(await cross()).toBe(true);
    expect(await page.$eval('#cv', (cv) => getComputedStyle(cv).cursor)).toBe('crosshair');
    await page.evaluate(() => {
      (window as unknown as Recorded).__tbTest.ui!.fogBrushMode = 'reveal';
    });
    await page.click('#gridBtn');
    expect(await pressed()).toEqual([]);
    expect(await page.textContent('#hint')).toBe('Peins sur la carte pour révéler des zones · Alt + glisser pour recacher · Échap pour terminer');
    await tool('select');
    expect(await cross()).toBe(false);
    expect(await page.isHidden('#hint')).toBe(true);
    expect(await page.$eval('#cv', (cv) => getComputedStyle(cv).cursor)).toBe('grab');
  });

  it('the longest hint, the map tool’s, stays whole on the board between the columns', async () => {
    await page.click('#editBtn');
    await page.click('[data-tool="map"]');
    const box = await boardBox(page);
    const hint = (await page.locator('#hint').boundingBox())!;
    expect(hint.x).toBeGreaterThanOrEqual(box.left + box.l);
    expect(hint.x + hint.width).toBeLessThanOrEqual(box.left + box.width - box.r);
    await page.click('#editDone');
  });

  it('the lighting button saves the switch; the re-centre button frames the map again', async () => {
    await page.click('#lightBtn');
    expect(await page.getAttribute('#lightBtn', 'aria-pressed')).toBe('false');
    expect(JSON.parse((await page.evaluate((key) => localStorage.getItem(key), STATE_KEY))!).lights).toBe(false);
    const entry = await view();
    await page.mouse.move(700, 450);
    await page.mouse.wheel(0, -400);
    await nextFrames(page);
    expect((await view()).s).not.toBe(entry.s);
    await page.click('#centerBtn');
    expect(await view()).toEqual(entry);
  });
});

describe('camera and pings', () => {
  it('the camera panel locks the players’ view and picks a spot to fly to', async () => {
    await page.click('#camBtn');
    expect(await page.textContent('#camBody')).toContain('Montrer ma vue aux joueurs');
    expect(await page.getAttribute('[data-camlock="0"]', 'aria-pressed')).toBe('true');
    await page.click('[data-camlock="1"]');
    expect(await page.textContent('#toast')).toBe('Vue des joueurs verrouillée');
    const locked = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), STATE_KEY))!).camLock;
    expect(Object.keys(locked).sort()).toEqual(['s', 'x', 'y']);
    expect(await page.isVisible('#camUpdate')).toBe(true);
    // The game master's own board is never locked.
    expect(await page.evaluate(() => document.body.classList.contains('cine'))).toBe(false);

    await page.click('#camPick');
    expect(await page.textContent('#camPick')).toBe('Clique sur la carte…');
    const spot = await screenOf(14, 11);
    await page.mouse.click(spot.x, spot.y);
    expect(await page.textContent('#camPick')).toBe('« Regardez ici » : choisir un endroit');
    // The view flies so that the spot ends in the middle of the free board.
    await page.waitForTimeout(1500);
    const box = await boardBox(page);
    const v = await view();
    const centre = { x: box.l + (box.width - box.l - box.r) / 2, y: box.height / 2 };
    expect((centre.x - v.x) / v.s).toBeCloseTo(14 * CELL_SIZE, 0);
    expect((centre.y - v.y) / v.s).toBeCloseTo(11 * CELL_SIZE, 0);
    // The pick went no further: no mark, no selection box, and the lock follows the spot.
    const saved = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), STATE_KEY))!);
    expect(saved.camLock.x).toBeCloseTo(14 * CELL_SIZE, 0);

    await page.click('[data-camlock="0"]');
    expect(await page.textContent('#toast')).toBe('Vue des joueurs libre');
    await page.click('#camClose');
    expect(await page.isHidden('#camPanel')).toBe(true);
  });

  it('a double click on empty ground pings there for 2.6 s', async () => {
    const spot = await screenOf(3.5, 12.5);
    // The pointer lands on whole pixels: within two of them, at the board's scale.
    const near = 2 / (await view()).s;
    const dotsAtSpot = async () => {
      await page.evaluate(() => ((window as unknown as Recorded).__arcs = []));
      await nextFrames(page);
      return page.evaluate((r) => (window as unknown as Recorded).__arcs.filter(([x, y]) => Math.hypot(x - 3.5 * 64, y - 12.5 * 64) < r).length, near);
    };
    expect(await dotsAtSpot()).toBe(0);
    await page.mouse.dblclick(spot.x, spot.y);
    // Three rings and the dot.
    expect(await dotsAtSpot()).toBeGreaterThanOrEqual(4);
    await page.waitForTimeout(2700);
    expect(await dotsAtSpot()).toBe(0);
  });
});
