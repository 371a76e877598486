import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from 'playwright-core';
import { afterAll, inject } from 'vitest';

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

let browser: Browser | null = null;
const contexts: BrowserContext[] = [];

export function baseURL(): string {
  return inject('baseURL');
}

export async function getBrowser(): Promise<Browser> {
  browser ??= await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
  return browser;
}

export async function newContext(options: BrowserContextOptions = {}): Promise<BrowserContext> {
  const context = await (await getBrowser()).newContext({ viewport: { width: 1440, height: 900 }, ...options });
  contexts.push(context);
  return context;
}

/** Opens a page of the built front end; `path` is relative to the server's root, e.g. "/?local=1". */
export async function openPage(path = '/', options: BrowserContextOptions = {}): Promise<Page> {
  const context = await newContext(options);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(baseURL() + path);
  return page;
}

afterAll(async () => {
  for (const context of contexts.splice(0)) await context.close().catch(() => {});
  await browser?.close();
  browser = null;
});

/** Whether two boxes of the page share any area (touching edges do not count). */
export function boxesOverlap(a: { x: number; y: number; width: number; height: number }, b: { x: number; y: number; width: number; height: number }): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** Two animation frames: the frame after a change has been drawn. */
export function nextFrames(page: Page): Promise<unknown> {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

/** Waits until the table is shown and the board has drawn with its entry framing. */
export async function waitForBoard(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const cv = document.querySelector<HTMLCanvasElement>('#cv');
    return !!cv && !document.querySelector<HTMLElement>('#app')?.hidden && cv.getBoundingClientRect().width > 0 && cv.width !== 300;
  });
  await nextFrames(page);
}

/**
 * Reloads the page on the untouched table. The page writes its view memory as it leaves, so the
 * storage is emptied again after that last write, not only before the reload.
 */
export async function reloadClean(page: Page): Promise<void> {
  await page.evaluate(() => {
    const clear = () => localStorage.clear();
    clear();
    addEventListener('beforeunload', clear);
    addEventListener('pagehide', clear);
  });
  await page.reload();
  await waitForBoard(page);
}

/** Reloads the local table from this stored table (none: the demonstration's) and chat, all else emptied. */
export async function reloadWithTable(page: Page, table: Record<string, unknown> | null, chat: unknown[] = []): Promise<void> {
  await page.evaluate(
    ([stateKey, chatKey, table, chat]) => {
      localStorage.clear();
      if (table) localStorage.setItem(stateKey, table);
      localStorage.setItem(chatKey, chat);
    },
    ['tb-state-v4', 'tb-chat-v1', table ? JSON.stringify(table) : '', JSON.stringify(chat)] as const,
  );
  await page.reload();
  await waitForBoard(page);
}

/**
 * The board canvas on the page and the widths taken over its sides, the ones its maps are framed
 * beside: the columns', widened to the tool bars over the board in the wide layout.
 */
export function boardBox(page: Page): Promise<{ left: number; top: number; width: number; height: number; l: number; r: number }> {
  return page.evaluate(() => {
    const rect = document.querySelector('#cv')!.getBoundingClientRect();
    const style = getComputedStyle(document.querySelector('#app')!);
    const inset = (name: string) => parseFloat(style.getPropertyValue(name)) || 0;
    const narrow = matchMedia('(max-width: 960px)').matches;
    const bar = (id: string) => {
      const box = document.querySelector(id)?.getBoundingClientRect();
      return !narrow && box && box.width > 0 ? box : null;
    };
    const left = bar('#ptools');
    const right = bar('#rtools');
    const l = narrow ? 0 : inset('--lw');
    const r = narrow ? 0 : inset('--rw');
    return {
      left: rect.left, top: rect.top, width: rect.width, height: rect.height,
      l: left ? Math.max(l, left.right - rect.left + 8) : l,
      r: right ? Math.max(r, rect.right - right.left + 8) : r,
    };
  });
}

/** Page coordinates of the centre of a token on the board, read through the test seam. */
export function tokenCentre(page: Page, id: number): Promise<{ x: number; y: number }> {
  return page.evaluate((id) => {
    type Seam = { state: { tokens: { id: number; x: number; y: number; size?: number }[] }; ui: { view: { x: number; y: number; s: number } } };
    const s = (window as unknown as { __tbTest: Seam }).__tbTest;
    const t = s.state.tokens.find((t) => t.id === id)!;
    const v = s.ui.view;
    const r = document.querySelector('#cv')!.getBoundingClientRect();
    const cell = 64 * v.s;
    return { x: r.left + v.x + (t.x + (t.size ?? 1) / 2) * cell, y: r.top + v.y + (t.y + (t.size ?? 1) / 2) * cell };
  }, id);
}

/** A silent 16-bit mono WAV file at 8,000 Hz, of `samples` samples. */
export function silentWav(samples: number): Buffer {
  const buf = Buffer.alloc(44 + samples * 2);
  buf.write('RIFF', 0);
  buf.writeUInt32LE(36 + samples * 2, 4);
  buf.write('WAVEfmt ', 8);
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(1, 20);
  buf.writeUInt16LE(1, 22);
  buf.writeUInt32LE(8000, 24);
  buf.writeUInt32LE(16000, 28);
  buf.writeUInt16LE(2, 32);
  buf.writeUInt16LE(16, 34);
  buf.write('data', 36);
  buf.writeUInt32LE(samples * 2, 40);
  return buf;
}

/** A PNG file of the page's making, width × height, filled with one colour. */
export async function pngFile(page: Page, width: number, height: number, colour = '#000000'): Promise<Buffer> {
  const base64 = await page.evaluate(
    ([w, h, fill]) => {
      const c = Object.assign(document.createElement('canvas'), { width: w, height: h });
      const g = c.getContext('2d')!;
      g.fillStyle = fill;
      g.fillRect(0, 0, w, h);
      return c.toDataURL('image/png').split(',')[1];
    },
    [width, height, colour] as const,
  );
  return Buffer.from(base64, 'base64');
}

/** Mean colour of the board's pixels between radii r0 and r1 of a world point, as the page's view shows it. */
export function meanBoardColour(page: Page, x: number, y: number, r0: number, r1: number): Promise<[number, number, number]> {
  return page.evaluate(
    ([x, y, r0, r1]) => {
      const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
      const v = (window as unknown as { __tbTest: { ui: { view: { x: number; y: number; s: number } } } }).__tbTest.ui.view;
      const k = cv.width / cv.getBoundingClientRect().width;
      const cx = (v.x + x * v.s) * k;
      const cy = (v.y + y * v.s) * k;
      const R = r1 * v.s * k;
      const side = Math.round(2 * R);
      const data = cv.getContext('2d')!.getImageData(Math.round(cx - R), Math.round(cy - R), side, side).data;
      const sum = [0, 0, 0];
      let n = 0;
      for (let j = 0; j < side; j++) {
        for (let i = 0; i < side; i++) {
          const d = Math.hypot(i - R, j - R) / (v.s * k);
          if (d < r0 || d > r1) continue;
          const at = (j * side + i) * 4;
          sum[0] += data[at];
          sum[1] += data[at + 1];
          sum[2] += data[at + 2];
          n++;
        }
      }
      return sum.map((s) => s / Math.max(1, n)) as [number, number, number];
    },
    [x, y, r0, r1],
  );
}
