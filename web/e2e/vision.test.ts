// Lights, walls and fog on the local table, read from the board's own pixels. Motion is reduced so
// that flames hold still and the clouds do not drift between two readings.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_FRAME, fitViewTransform } from '../common/boardGeometry';
import type { Token } from '../model/token';
import type { ViewTransform } from '../model/board';
import { openPage, waitForBoard, boardBox, nextFrames } from './fixture';

const STATE_KEY = 'tb-state-v4';
const CELL = 64;

let page: Page;

/** What the test seam hands over, as the page sees it. */
interface Seam {
  state: Record<string, unknown> & { tokens: Token[] };
  ui: { view: ViewTransform; editMode: boolean; playerView: boolean; selectedMapId: string | null };
}

const pj = (over: Partial<Token>): Token => ({ id: 1, name: 'Aldric', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false, pj: true, ...over });

/** Stores a table, reloads the page on it and waits for the board to have drawn. */
async function openTable(table: Record<string, unknown>): Promise<void> {
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STATE_KEY, JSON.stringify({ grid: false, ...table })]);
  await page.reload();
  await waitForBoard(page);
}

/** Page coordinates of a world point given in cells. */
async function screenOf(cx: number, cy: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([cx, cy]) => {
      const { view } = (window as unknown as { __tbTest: Seam }).__tbTest.ui;
      const rect = document.querySelector('#cv')!.getBoundingClientRect();
      return { x: rect.left + view.x + cx * 64 * view.s, y: rect.top + view.y + cy * 64 * view.s };
    },
    [cx, cy],
  );
}

/** Drags with the mouse between two world points (cells), then leaves the pointer off the board,
 * so that no label or hover ring lies over the points read. */
async function dragCells(from: [number, number], to: [number, number]): Promise<void> {
  const a = await screenOf(...from);
  const b = await screenOf(...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 6 });
  await page.mouse.up();
  await page.mouse.move(2, 2);
}

/** Fields to set on the table and on the interface state. */
interface Change {
  state?: Record<string, unknown>;
  ui?: Partial<Seam['ui']>;
}

/**
 * Sum of red, green and blue around each world point (cells), averaged over 5 × 5 canvas pixels,
 * read after `change` has been applied and two frames have been drawn.
 */
async function brightness(points: [number, number][], change: Change = {}): Promise<number[]> {
  return page.evaluate(
    async ([points, change]) => {
      const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
      Object.assign(seam.state, change.state);
      Object.assign(seam.ui, change.ui);
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
      const k = cv.width / cv.getBoundingClientRect().width;
      const ctx = cv.getContext('2d')!;
      const { view } = seam.ui;
      return points.map(([cx, cy]) => {
        const x = Math.round(k * (view.x + cx * 64 * view.s)) - 2;
        const y = Math.round(k * (view.y + cy * 64 * view.s)) - 2;
        const data = ctx.getImageData(x, y, 5, 5).data;
        let sum = 0;
        for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
        return sum / 25;
      });
    },
    [points, change] as const,
  );
}

/**
 * How opaque the fog is at each point, from what shows through it: the maps' darkness is switched
 * off and on below the fog, and the change that gets through, against the change without fog,
 * is 1 − the fog's opacity there.
 */
async function fogOpacityAt(points: [number, number][]): Promise<number[]> {
  const lit = await brightness(points, { state: { fog: true, lights: false } });
  const dark = await brightness(points, { state: { lights: true } });
  const bareLit = await brightness(points, { state: { fog: false, lights: false } });
  const bareDark = await brightness(points, { state: { lights: true } });
  await brightness([], { state: { fog: true } });
  return points.map((_, i) => {
    expect(bareLit[i] - bareDark[i]).toBeGreaterThan(60);
    return 1 - (lit[i] - dark[i]) / (bareLit[i] - bareDark[i]);
  });
}

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
  // Each table here opens on its own framing, not on the view the previous one left.
  await page.addInitScript(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('tb-view-')) localStorage.removeItem(key);
  });
});

describe('light layer', () => {
  // A wall down room C at x = 12 cells, with a door between rows 9.5 and 10.5.
  const WALLED = {
    maps: null,
    walls: [
      { id: 'w1', x1: 12 * CELL, y1: 7 * CELL, x2: 12 * CELL, y2: 9.5 * CELL },
      { id: 'w2', x1: 12 * CELL, y1: 10.5 * CELL, x2: 12 * CELL, y2: 13 * CELL },
    ],
    doors: [{ id: 'd1', x1: 12 * CELL, y1: 9.5 * CELL, x2: 12 * CELL, y2: 10.5 * CELL, open: false }],
    sources: [],
    tokens: [],
    lights: true,
    ambient: 0.7,
    fog: false,
  };
  const torch = (x: number, y: number): Change => ({ state: { sources: [{ id: 's1', type: 'torch', x: x * CELL, y: y * CELL, r: 4 }] } });

  it('a torch behind a wall leaves the far side dark; opening the door lets it through', async () => {
    await openTable(WALLED);
    const points: [number, number][] = [
      [11.5, 8.2],
      [12.6, 8.2],
      [12.8, 10],
    ];
    const dark = await brightness(points);
    const [near, far] = await brightness(points, torch(11.2, 8.2));
    expect(near).toBeGreaterThan(dark[0] + 20);
    expect(far).toBe(dark[1]);

    const [, , shut] = await brightness(points, torch(11.2, 10));
    expect(shut).toBe(dark[2]);
    const door = await screenOf(12, 10);
    await page.mouse.click(door.x, door.y);
    const [, , open] = await brightness(points);
    expect(open).toBeGreaterThan(shut + 20);
  });

  it('darkens a map by its own darkness and leaves a map of darkness 0 lit', async () => {
    const crypt = { id: 'demo', kind: 'demo', name: 'Crypte des Gobelins', x: 0, y: 0, w: 19 * CELL, h: 15 * CELL, scale: 1 };
    await openTable({ ...WALLED, maps: [crypt] });
    const floor: [number, number][] = [[4.7, 5.5]];
    const [day] = await brightness(floor, { state: { lights: false } });
    const [night] = await brightness(floor, { state: { lights: true } });
    expect(night).toBeLessThan(day * 0.6);
    const [unlit] = await brightness(floor, { state: { maps: [{ ...crypt, ambient: 0 }] } });
    expect(unlit).toBe(day);
  });
});

describe('fog of war', () => {
  const SEEN: [number, number] = [11.3, 10.5];
  const EXPLORED: [number, number] = [4.7, 4.5];
  const HIDDEN: [number, number] = [13.5, 3.5];
  // The game master's revealed cells, in the corner of room B.
  const REVEALED: [number, number] = [10.5, 3.5];

  beforeAll(async () => {
    // The crypt without its torches, so that only the character clears the fog.
    await openTable({ maps: null, walls: null, doors: null, sources: [], tokens: [pj({ x: 3, y: 4, vision: 3 })], lights: true, ambient: 0.7, fog: true, revealed: { '10,2': 1, '10,3': 1, '11,2': 1, '11,3': 1 } });
    await dragCells([3.5, 4.5], [12.5, 10.5]);
    await nextFrames(page);
  });

  it.each([
    ['otherwise', {}, 0.72],
    ['in the player view', { playerView: true }, 1],
    ['in the map editor', { editMode: true }, 0.5],
  ])('%s: hidden at the full opacity, explored half-veiled, seen and revealed clear', async (_, mode, opacity) => {
    await brightness([], { ui: { playerView: false, editMode: false, ...mode } });
    const [seen, explored, hidden, revealed] = await fogOpacityAt([SEEN, EXPLORED, HIDDEN, REVEALED]);
    expect(hidden).toBeCloseTo(opacity, 1);
    expect(explored).toBeCloseTo(0.45 * opacity, 1);
    expect(seen).toBeLessThan(0.05);
    expect(revealed).toBeLessThan(0.05);
  });

  it('moves with the board while it pans: the board held mid-pan reads as once the pan ends', async () => {
    await brightness([], { ui: { playerView: false, editMode: false } });
    const board = await screenOf(8, 8);
    // Mean difference per colour channel from the canvas read last time, then this one kept.
    const readBoard = () =>
      page.evaluate(async () => {
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
        const pixels = cv.getContext('2d')!.getImageData(0, 0, cv.width, cv.height).data;
        const seam = window as unknown as { __tbLastBoard?: Uint8ClampedArray };
        const last = seam.__tbLastBoard ?? pixels;
        seam.__tbLastBoard = pixels;
        let sum = 0;
        for (let i = 0; i < pixels.length; i++) if (i % 4 !== 3) sum += Math.abs(pixels[i] - last[i]);
        return sum / ((pixels.length / 4) * 3);
      });
    await page.mouse.move(board.x, board.y);
    await page.mouse.down({ button: 'middle' });
    await page.mouse.move(board.x + 37, board.y + 23, { steps: 8 });
    await nextFrames(page);
    await readBoard();
    await page.mouse.up({ button: 'middle' });
    const difference = await readBoard();
    // Clouds filtered at another alignment differ by a fraction of a level; a fog left where the
    // pan began differs by about ten.
    expect(difference).toBeLessThan(2);
  });

  it('fails closed: when the fog cannot be built the whole mask hides the map', async () => {
    await brightness([], { ui: { playerView: true, editMode: false } });
    await page.evaluate(() => {
      const token = (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens[0];
      Object.defineProperty(token, 'vision', {
        get() {
          throw new Error('damaged token');
        },
      });
    });
    const [seen, explored, revealed] = await fogOpacityAt([SEEN, EXPLORED, REVEALED]);
    expect(seen).toBeGreaterThan(0.95);
    expect(explored).toBeGreaterThan(0.95);
    expect(revealed).toBeGreaterThan(0.95);
  });
});

describe('drifting fog', () => {
  it('clouds painted off the page once it has settled still hide what the fog hides, in the right place', async () => {
    const still = page;
    page = await openPage('/?local=1');
    try {
      await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
      await openTable({ maps: null, walls: null, doors: null, sources: [], tokens: [pj({ x: 3, y: 4, vision: 3 })], lights: true, ambient: 0.7, fog: true, revealed: { '10,2': 1, '10,3': 1, '11,2': 1, '11,3': 1 } });
      await brightness([], { ui: { playerView: true, editMode: false } });
      // The clouds' worker starts once the page has settled, at the first drift after that.
      await expect.poll(() => page.workers().some((worker) => worker.url().includes('cloudWorker')), { timeout: 15_000 }).toBe(true);
      await page.waitForTimeout(300);
      const [hidden, revealed] = await fogOpacityAt([[13.5, 3.5], [10.5, 3.5]]);
      // A drift between two readings moves the clouds by a pixel or so, which the tolerance allows.
      expect(hidden).toBeGreaterThan(0.9);
      expect(revealed).toBeLessThan(0.1);
    } finally {
      await page.close();
      page = still;
    }
  });
});

describe('map import', () => {
  /** A plain PNG of the given size, drawn by the page. */
  async function png(width: number, height: number): Promise<Buffer> {
    const url = await page.evaluate(
      ([w, h]) => {
        const canvas = document.createElement('canvas');
        canvas.width = w;
        canvas.height = h;
        const ctx = canvas.getContext('2d')!;
        ctx.fillStyle = '#8a7a5a';
        ctx.fillRect(0, 0, w, h);
        return canvas.toDataURL('image/png');
      },
      [width, height],
    );
    return Buffer.from(url.split(',')[1], 'base64');
  }

  async function importMap(name: string, buffer: Buffer, count: number): Promise<Seam['ui'] & { maps: { id: string; x: number; y: number; w: number; h: number }[] }> {
    await page.setInputFiles('#mapfile', { name, mimeType: 'image/png', buffer });
    await page.waitForFunction((n) => ((window as unknown as { __tbTest: Seam }).__tbTest.state.maps as unknown[]).length === n, count);
    return page.evaluate(() => {
      const { state, ui } = (window as unknown as { __tbTest: Seam }).__tbTest;
      return { ...ui, view: { ...ui.view }, maps: JSON.parse(JSON.stringify(state.maps)) };
    });
  }

  it('frames and selects the first map of an empty board and opens the editor; a second map lands beside it and both are framed', async () => {
    await openTable({ maps: [], walls: [], doors: [], sources: [], tokens: [] });
    const entry = await page.evaluate(() => ({ ...(window as unknown as { __tbTest: Seam }).__tbTest.ui.view }));
    // The free board as the table opened: the map editor, once open, hides the left tool bar.
    const opened = await boardBox(page);
    const first = await importMap('salle_du-trone.png', await png(640, 384), 1);
    const [map] = first.maps;
    expect(first.selectedMapId).toBe(map.id);
    expect(first.editMode).toBe(true);
    const box = await boardBox(page);
    const framed = fitViewTransform(box, { x: map.x, y: map.y, w: map.w, h: map.h }, { l: box.l, r: box.r })!;
    expect(fitViewTransform(opened, DEFAULT_FRAME, { l: opened.l, r: opened.r })).toEqual(entry);
    expect(first.view.s).toBeCloseTo(framed.s, 6);
    expect(first.view.x).toBeCloseTo(framed.x, 6);
    expect(first.view.y).toBeCloseTo(framed.y, 6);
    expect(first.view.s).not.toBeCloseTo(entry.s, 3);

    const second = await importMap('cave.png', await png(200, 200), 2);
    const [, added] = second.maps;
    expect(second.selectedMapId).toBe(added.id);
    // Beside the first map, level with its top: it covers none of it.
    expect(added.x).toBeGreaterThanOrEqual(map.x + map.w);
    expect(added.y).toBe(map.y);
    const both = { x: map.x, y: map.y, w: added.x + added.w - map.x, h: Math.max(map.h, added.h) };
    const reframed = fitViewTransform(box, both, { l: box.l, r: box.r })!;
    expect(second.view.s).toBeCloseTo(reframed.s, 6);
    expect(second.view.x).toBeCloseTo(reframed.x, 6);
    expect(second.view.y).toBeCloseTo(reframed.y, 6);
  });
});

describe('lights under the fog', () => {
  const torchAt = (x: number, y: number) => [{ id: 's1', type: 'torch', x: x * CELL, y: y * CELL, r: 3 }];

  it('clears the fog where a torch moves to and veils where it left', async () => {
    // No walls: the character sees the whole crypt, so what is lit is what clears the fog.
    await openTable({ maps: null, walls: [], doors: [], sources: torchAt(5, 5), tokens: [pj({ x: 3, y: 3, vision: 1.5 })], lights: true, ambient: 0.7, fog: true, revealed: {} });
    await page.mouse.move(2, 2);
    const LEFT: [number, number] = [5.4, 5.4];
    const REACHED: [number, number] = [12.4, 5.4];
    const [litBefore, darkBefore] = await brightness([LEFT, REACHED], { ui: { playerView: true, editMode: false } });
    // The map editor tells vision when a light moves; here the character takes a step, which does too.
    await brightness([], { state: { sources: torchAt(12, 5) } });
    await dragCells([3.5, 3.5], [3.5, 2.5]);
    const [leftAfter, reachedAfter] = await brightness([LEFT, REACHED]);
    // Under an opaque fog the clouds alone show, the same before and after; once the fog opens the
    // lit floor shows instead, and where the torch left it is veiled again.
    expect(Math.abs(reachedAfter - darkBefore)).toBeGreaterThan(20);
    expect(Math.abs(leftAfter - litBefore)).toBeGreaterThan(20);
  });
});
