// The map editor and the map tool on the local table, driven with the mouse and read from the
// table the page keeps (and saves).
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { boxesOverlap, openPage, waitForBoard, nextFrames } from './fixture';
import type { MapTile } from '../model/maps';
import type { Door, LightSource, Wall } from '../model/vision';
import type { Mark } from '../model/board';
import type { Token } from '../model/token';
import type { ViewTransform } from '../model/board';

const STATE_KEY = 'tb-state-v4';
const CELL = 64;

interface Seam {
  state: {
    maps: MapTile[];
    walls: Wall[];
    doors: Door[];
    sources: LightSource[];
    marks: Mark[];
    tokens: Token[];
    grid: boolean;
    backdrop: string | boolean;
    backdropAnim?: string;
  };
  ui: { view: ViewTransform; editMode: boolean; editorTool: string; selectedMapId: string | null; selectedLightId: string | null };
}

let page: Page;

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

/** Stores a table on the demonstration crypt (grid on) and reloads the page on it. */
async function openTable(table: Record<string, unknown>): Promise<void> {
  const full = { maps: null, walls: [], doors: [], sources: [], marks: [], tokens: [], grid: true, fog: false, ...table };
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STATE_KEY, JSON.stringify(full)]);
  await page.reload();
  await waitForBoard(page);
}

function read<T>(pick: (seam: Seam) => T): Promise<T> {
  return page.evaluate(`(${pick.toString()})(window.__tbTest)`) as Promise<T>;
}

/** Page coordinates of a world point in pixels. */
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

async function clickWorld(x: number, y: number, count = 1): Promise<void> {
  const p = await screenOf(x, y);
  await page.mouse.click(p.x, p.y, { clickCount: count });
}

async function dragWorld(from: [number, number], to: [number, number]): Promise<void> {
  const a = await screenOf(...from);
  const b = await screenOf(...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
}

/** The panel floats over the middle of the board: clicks through it reach the board under it. */
async function pressThroughPanel(): Promise<void> {
  await page.addStyleTag({ content: '#mapEditor { pointer-events: none; }' });
}

const clickButton = (selector: string) => page.$eval(selector, (b) => (b as HTMLElement).click());

/** Drags the editor's panel by its head. */
async function dragPanel(dx: number, dy: number): Promise<void> {
  const head = (await page.locator('#mapEditor h2').boundingBox())!;
  const grip = { x: head.x + 20, y: head.y + head.height / 2 };
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  await page.mouse.move(grip.x + dx, grip.y + dy, { steps: 6 });
  await page.mouse.up();
}
const chooseTool = (tool: string) => clickButton(`#ltools [data-tool="${tool}"]`);

describe('map editor', () => {
  it('draws a wall chain and a door, places, drags and erases a light, and keeps them over a reload', async () => {
    await openTable({});
    await page.click('#editBtn');
    expect(await page.isVisible('#mapEditor')).toBe(true);
    expect(await page.isVisible('#ptools')).toBe(false);
    await pressThroughPanel();

    await chooseTool('wall');
    await clickWorld(2 * CELL + 5, 2 * CELL - 4);
    await clickWorld(5 * CELL, 2 * CELL + 3);
    await clickWorld(5 * CELL, 5 * CELL, 2);
    const walls = await read((s) => s.state.walls.map((w) => [w.x1, w.y1, w.x2, w.y2]));
    expect(walls).toEqual([
      [128, 128, 320, 128],
      [320, 128, 320, 320],
    ]);
    expect(await read((s) => s.ui.editMode)).toBe(true);

    await chooseTool('door');
    await clickWorld(7 * CELL, 2 * CELL);
    await clickWorld(8 * CELL, 2 * CELL);
    expect(await read((s) => s.state.doors.map((d) => [d.x1, d.x2, d.open]))).toEqual([[448, 512, false]]);

    await chooseTool('torch');
    await dragWorld([10 * CELL, 4 * CELL], [11 * CELL + 7, 6 * CELL + 3]);
    const light = await read((s) => s.state.sources[0]);
    expect(light).toMatchObject({ type: 'torch', r: 4 });
    expect([light.x, light.y].map(Math.round)).toEqual([11 * CELL + 7, 6 * CELL + 3]);
    expect(await page.textContent('#srcName')).toBe('Torche · rayon');
    expect(await page.textContent('#srcRadiusV')).toBe('6 m');

    await page.mouse.move(2, 2);
    await page.keyboard.press('Delete');
    expect(await read((s) => s.state.sources.length)).toBe(0);
    expect(await page.isVisible('#srcProps')).toBe(false);

    await chooseTool('erase');
    await clickWorld(7.5 * CELL, 2 * CELL);
    await clickWorld(3 * CELL, 2 * CELL);
    expect(await read((s) => [s.state.doors.length, s.state.walls.length])).toEqual([0, 1]);

    await page.keyboard.press('Escape');
    expect(await page.isVisible('#mapEditor')).toBe(false);
    expect(await read((s) => s.ui.editMode)).toBe(false);

    await page.reload();
    await waitForBoard(page);
    expect(await read((s) => s.state.walls.map((w) => [w.x1, w.y1, w.x2, w.y2]))).toEqual([[320, 128, 320, 320]]);
  });

  it('drags, mirrors and turns a map with its walls, marks and tokens', async () => {
    await openTable({
      walls: [{ id: 'w1', x1: 128, y1: 128, x2: 320, y2: 128 }],
      marks: [{ id: 'm1', kind: 'circle', x: 192, y: 192, ex: 256, ey: 192, color: '#c4524a' }],
      tokens: [{ id: 1, name: 'Aldric', color: '#2f5aa8', x: 4, y: 4, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false, pj: true }],
    });
    await page.click('#editBtn');
    await pressThroughPanel();
    await chooseTool('map');
    await dragWorld([9 * CELL, 7 * CELL], [11 * CELL + 10, 8 * CELL - 5]);
    expect(await read((s) => [s.state.maps[0].x, s.state.maps[0].y, s.ui.selectedMapId])).toEqual([128, 64, 'demo']);
    expect(await read((s) => s.state.walls[0])).toMatchObject({ x1: 256, y1: 192, x2: 448, y2: 192 });
    expect(await read((s) => s.state.marks[0])).toMatchObject({ x: 320, y: 256, ex: 384 });
    expect(await read((s) => [s.state.tokens[0].x, s.state.tokens[0].y])).toEqual([6, 5]);

    // Left-right mirror of the 19 × 15 crypt: x becomes 2 × centre − x.
    await clickButton('[data-mapturn="h"]');
    const cx = 128 + (19 * CELL) / 2;
    expect(await read((s) => s.state.maps[0].fx)).toBe(true);
    expect(await read((s) => s.state.walls[0])).toMatchObject({ x1: 2 * cx - 256, x2: 2 * cx - 448, y1: 192 });
    expect(await read((s) => s.state.tokens[0].x)).toBe((2 * cx - 6.5 * CELL) / CELL - 0.5);

    // The knob above the map, dragged to the right of its centre: a quarter turn clockwise.
    const cy = 64 + (15 * CELL) / 2;
    const s = await read((seam) => seam.ui.view.s);
    const knob = await screenOf(cx, cy - (15 * CELL) / 2 - 30 / s);
    const right = await screenOf(cx + 400, cy);
    await page.mouse.move(knob.x, knob.y);
    await page.mouse.down();
    await page.mouse.move(right.x, right.y, { steps: 10 });
    await page.mouse.up();
    expect(await read((seam) => seam.state.maps[0].ang)).toBe(90);
    const wall = await read((seam) => seam.state.walls[0]);
    // Rotating (x, y) by 90° about the centre gives (cx − (y − cy), cy + (x − cx)).
    expect(wall.x1).toBeCloseTo(cx - (192 - cy), 6);
    expect(wall.y1).toBeCloseTo(cy + (2 * cx - 256 - cx), 6);
    const [mx, my] = await read((seam) => [seam.state.maps[0].x, seam.state.maps[0].y]);
    expect([mx % CELL, my % CELL].map(Math.abs)).toEqual([0, 0]);
    expect(await page.textContent('#angV')).toBe('90°');
  });

  it('moves its panel by the head, keeps it clear of the columns, and opens it there again after a reload', async () => {
    await openTable({});
    await page.click('#editBtn');
    const panel = page.locator('#mapEditor');
    try {
      const start = (await panel.boundingBox())!;
      await dragPanel(-200, 60);
      const moved = (await panel.boundingBox())!;
      expect([Math.round(moved.x - start.x), Math.round(moved.y - start.y)]).toEqual([-200, 60]);
      // Dragged far past the bottom right corner, it stops whole, beside the side column and above the dice.
      await dragPanel(1400, 900);
      const kept = (await panel.boundingBox())!;
      const side = (await page.locator('.panel.side').boundingBox())!;
      const dice = (await page.locator('#diceBar').boundingBox())!;
      expect(kept.x + kept.width).toBeLessThanOrEqual(side.x);
      expect(kept.y + kept.height).toBeLessThanOrEqual(dice.y);
      // And past the left edge, beside the chat column.
      await dragPanel(-1400, 0);
      const left = (await panel.boundingBox())!;
      const chat = (await page.locator('.panel.chat').boundingBox())!;
      expect(left.x).toBeGreaterThanOrEqual(chat.x + chat.width);
      await page.click('#editDone');
      await page.reload();
      await waitForBoard(page);
      await page.click('#editBtn');
      const reopened = (await panel.boundingBox())!;
      expect([Math.round(reopened.x), Math.round(reopened.y)]).toEqual([Math.round(left.x), Math.round(left.y)]);
      await page.click('#editDone');
    } finally {
      await page.evaluate(() => localStorage.removeItem('tb-mapedit-pos'));
    }
  });

  it('keeps its panel dragged into the corners of a 1000 × 660 window clear of the fold buttons, the tool bar and the hint', async () => {
    await page.setViewportSize({ width: 1000, height: 660 });
    try {
      await openTable({});
      await page.click('#editBtn');
      for (const [dx, dy] of [[-1400, 900], [1400, 900], [-1400, -900], [1400, -900]]) {
        await dragPanel(dx, dy);
        const panel = (await page.locator('#mapEditor').boundingBox())!;
        for (const selector of ['#chatFold', '#chatSize', '#sideFold', '#rtools', '#hint', '#diceBar', '.seg']) {
          const other = await page.locator(selector).boundingBox();
          expect(!!other && boxesOverlap(panel, other), `${selector}, panel dragged by ${dx}, ${dy}`).toBe(false);
        }
      }
      await page.click('#editDone');
    } finally {
      await page.evaluate(() => localStorage.removeItem('tb-mapedit-pos'));
      await page.setViewportSize({ width: 1440, height: 900 });
    }
  });

  it('empties the board only on a second click within 3 s', async () => {
    await openTable({ walls: [{ id: 'w1', x1: 0, y1: 0, x2: 64, y2: 0 }] });
    await page.click('#editBtn');
    await page.click('#clearBoard');
    expect(await page.textContent('#clearBoard')).toBe('Confirmer : tout retirer ?');
    await page.click('#clearBoard');
    expect(await page.textContent('#clearBoard')).toBe('Vider le plateau');
    expect(await read((s) => [s.state.maps.length, s.state.walls.length])).toEqual([0, 0]);
    expect(await page.textContent('#mapList')).toContain('Le plateau est vide.');
  });
});

/** Puts a file made in the page into a file input, as a choice in the file picker would. */
async function chooseFile(selector: string, build: string, name: string, type: string): Promise<void> {
  await page.evaluate(
    async ([selector, build, name, type]) => {
      const parts = (await (0, eval)(build)()) as BlobPart[];
      const input = document.querySelector<HTMLInputElement>(selector)!;
      const transfer = new DataTransfer();
      transfer.items.add(new File(parts, name, { type }));
      input.files = transfer.files;
      input.dispatchEvent(new Event('change'));
    },
    [selector, build, name, type],
  );
}

const PNG = `async () => {
  const c = document.createElement('canvas');
  c.width = 640; c.height = 384;
  const ctx = c.getContext('2d'); ctx.fillStyle = '#553'; ctx.fillRect(0, 0, 640, 384);
  return [await new Promise((r) => c.toBlob(r, 'image/png'))];
}`;

/** A 64 × 64 GIF of two frames carrying about 10 MiB of comment blocks. */
const BIG_GIF = `async () => {
  const head = [0x47,0x49,0x46,0x38,0x39,0x61, 64,0, 64,0, 0xf0,0,0, 0,0,0, 255,255,255];
  const frame = [0x21,0xf9,4,0,10,0,0,0, 0x2c,0,0,0,0,1,0,1,0,0, 2,2,0x44,1,0];
  const block = new Uint8Array(256); block[0] = 255; block.fill(0x61, 1);
  const blocks = [];
  for (let i = 0; i < 41200; i++) blocks.push(block);
  return [new Uint8Array(head), new Uint8Array([0x21, 0xfe]), ...blocks, new Uint8Array([0]), new Uint8Array(frame), new Uint8Array(frame), new Uint8Array([0x3b])];
}`;

/**
 * A 64 × 64 GIF of two frames, all red then all blue, 150 ms each. Its codes are written without
 * compression: a clear code before every two pixels keeps them three bits wide.
 */
const RED_BLUE_GIF = `async () => {
  const bytes = [];
  const frameData = (index) => {
    const codes = [];
    for (let i = 0; i < 64 * 64; i += 2) codes.push(4, index, index);
    codes.push(5);
    let acc = 0, bits = 0; const out = [];
    for (const c of codes) { acc |= c << bits; bits += 3; while (bits >= 8) { out.push(acc & 255); acc >>= 8; bits -= 8; } }
    if (bits) out.push(acc & 255);
    const blocks = [2];
    for (let i = 0; i < out.length; i += 255) { const part = out.slice(i, i + 255); blocks.push(part.length, ...part); }
    blocks.push(0);
    return [0x21,0xf9,4,0,15,0,0,0, 0x2c,0,0,0,0,64,0,64,0,0, ...blocks];
  };
  bytes.push(0x47,0x49,0x46,0x38,0x39,0x61, 64,0, 64,0, 0xf1,0,0, 255,0,0, 0,0,255, 0,0,0, 0,0,0);
  bytes.push(0x21,0xff,11,...'NETSCAPE2.0'.split('').map((c) => c.charCodeAt(0)),3,1,0,0,0);
  bytes.push(...frameData(0), ...frameData(1), 0x3b);
  return [new Uint8Array(bytes)];
}`;

/** The board's colour at the middle of the map at this index. */
function colourAtMapCentre(index: number): Promise<number[]> {
  return page.evaluate((index) => {
    const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
    const map = seam.state.maps[index];
    const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
    const k = cv.width / cv.getBoundingClientRect().width;
    const { view } = seam.ui;
    const x = Math.round(k * (view.x + (map.x + (map.w * map.scale) / 2 + 10) * view.s));
    const y = Math.round(k * (view.y + (map.y + (map.h * map.scale) / 2 + 10) * view.s));
    return [...cv.getContext('2d')!.getImageData(x, y, 1, 1).data.slice(0, 3)];
  }, index);
}

describe('map files', () => {
  // Chromium draws only the first frame of an image element on a canvas: without a decoder the
  // page-held image shows that frame, and the map at least never stays a placeholder.
  it.each([
    ['its decoder', false, ['blue', 'red']],
    ['an image held in the page, without a decoder', true, ['red']],
  ])('an animated GIF plays on the board through %s', async (_way, withoutDecoder, colours) => {
    await openTable({ maps: [], walls: [], doors: [], sources: [], grid: false });
    if (withoutDecoder) await page.evaluate(() => delete (window as unknown as { ImageDecoder?: unknown }).ImageDecoder);
    expect(await page.evaluate(() => 'ImageDecoder' in window)).toBe(!withoutDecoder);
    await chooseFile('#mapfile', RED_BLUE_GIF, 'rouge-bleu.gif', 'image/gif');
    await page.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.length === 1);
    await page.keyboard.press('Escape');
    const seen = await page.evaluate(async () => {
      const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
      const map = seam.state.maps[0];
      const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
      const k = cv.width / cv.getBoundingClientRect().width;
      const { view } = seam.ui;
      const x = Math.round(k * (view.x + (map.x + 32) * view.s));
      const y = Math.round(k * (view.y + (map.y + 32) * view.s));
      const colours = new Set<string>();
      const start = performance.now();
      while (performance.now() - start < 1500) {
        await new Promise((done) => requestAnimationFrame(done));
        const [r, , b] = cv.getContext('2d')!.getImageData(x, y, 1, 1).data;
        if (r > 150 && b < 80) colours.add('red');
        if (b > 150 && r < 80) colours.add('blue');
      }
      return [...colours].sort();
    });
    expect(seen).toEqual(colours);
    expect(await page.locator('body > img').count()).toBe(withoutDecoder ? 1 : 0);
  });


  it('a map import shows the editor on the map tool, and Escape leaves it', async () => {
    await openTable({ lights: false });
    await chooseFile('#mapfile', PNG, 'crypte_du-nord.png', 'image/png');
    await page.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.length === 2);
    expect(await page.isVisible('#mapEditor')).toBe(true);
    expect(await read((s) => [s.ui.editorTool, s.state.maps[1].name])).toEqual(['map', 'crypte du nord']);
    expect(await page.getAttribute('#mapList .mi[aria-pressed="true"]', 'data-map')).toBe(await read((s) => s.ui.selectedMapId));
    // The picture itself is drawn, not the loading placeholder.
    await nextFrames(page);
    const [r, g, b] = await colourAtMapCentre(1);
    expect([r, g, b].map((c, i) => Math.abs(c - [0x55, 0x55, 0x33][i]) < 24)).toEqual([true, true, true]);
    await page.keyboard.press('Escape');
    expect(await page.isVisible('#mapEditor')).toBe(false);
  });

  it('an animated backdrop, then a still one, leaves no stale animation kind', async () => {
    await openTable({});
    const backdrop = () => read((s) => [typeof s.state.backdrop, s.state.backdropAnim ?? null]);
    await chooseFile('#backfile', RED_BLUE_GIF, 'fond.gif', 'image/gif');
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Un fond de table animé est installé.'));
    expect(await backdrop()).toEqual(['string', 'gif']);
    await chooseFile('#backfile', PNG, 'fond.png', 'image/png');
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Un nouveau fond de table est installé.'));
    expect(await backdrop()).toEqual(['string', null]);
  });

  it('a file that is no image leaves the board as it was and says so', async () => {
    await openTable({});
    await chooseFile('#mapfile', 'async () => ["pas une image"]', 'notes.png', 'image/png');
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Ce fichier n’a pas pu être lu'));
    expect(await read((s) => s.state.maps.length)).toBe(1);
  });

  it('a 10 MiB GIF imports as an animated map with the size warning', async () => {
    await openTable({});
    await chooseFile('#mapfile', BIG_GIF, 'torches.gif', '');
    await page.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.length === 2, undefined, { timeout: 20_000 });
    const map = await read((s) => s.state.maps[1]);
    expect(map).toMatchObject({ anim: 'gif', w: 64, h: 64, scale: 1, name: 'torches', pv: true });
    expect(await page.textContent('#feed')).toContain('Carte animée de 10.1 Mo');
    expect(await page.textContent('#feed')).toContain('La carte animée torches est posée sur le plateau.');
    await nextFrames(page);
  });
});
