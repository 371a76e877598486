// Visual effects on the local table: casting from the panel, lasting zones, aims after an attack,
// token effects, frames and the portrait cropper. Pixels are read back from the board canvas.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Token } from '../model/token';
import type { Mark, ViewTransform } from '../model/board';
import { meanBoardColour, nextFrames, openPage, pngFile, reloadWithTable } from './fixture';

const STATE_KEY = 'tb-state-v4';

interface Seam {
  state: Record<string, unknown> & { tokens: Token[]; marks: Mark[]; grid: boolean };
  ui: { view: ViewTransform };
  routines: Record<string, (...args: unknown[]) => unknown>;
}

let page: Page;

const tok = (over: Partial<Token>): Token => ({ id: 1, name: 'Aldric', color: '#2f5aa8', x: 2, y: 2, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...over });

/** A plain lit table: no fog, no map darkness, a view with the world origin at the board's corner. */
async function openTable(table: Record<string, unknown>): Promise<void> {
  await reloadWithTable(page, { maps: [], walls: [], doors: [], sources: [], fog: false, lights: false, grid: true, marks: [], order: [], turn: -1, ...table });
  // The panel sits over the side column, so the middle of the board stays free.
  await page.addStyleTag({ content: '#vfxPanel { left: auto !important; right: 8px !important; z-index: 30 !important; }' });
  await page.evaluate(() => {
    (window as unknown as { __tbTest: Seam }).__tbTest.ui.view = { x: 0, y: 0, s: 1 };
  });
  await nextFrames(page);
}

/** Page point of a world point. */
async function screenOf(x: number, y: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([x, y]) => {
      const v = (window as unknown as { __tbTest: Seam }).__tbTest.ui.view;
      const r = document.querySelector('#cv')!.getBoundingClientRect();
      return { x: r.left + v.x + x * v.s, y: r.top + v.y + y * v.s };
    },
    [x, y],
  );
}

const meanColour = (x: number, y: number, r0: number, r1: number) => meanBoardColour(page, x, y, r0, r1);

const warmth = ([r, , b]: [number, number, number]) => r - b;

async function drag(from: { x: number; y: number }, to: { x: number; y: number }, shift = false): Promise<void> {
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

const savedMarks = async (): Promise<Mark[]> => {
  const raw = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  return raw ? (JSON.parse(raw).marks as Mark[]) : [];
};

const feedText = () => page.evaluate(() => document.querySelector('#feed')?.textContent ?? '');

beforeAll(async () => {
  page = await openPage('/?local=1');
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

describe('area effects', () => {
  it('a dragged fire sphere shows warm particles inside it and leaves the ground around alone', async () => {
    await openTable({ tokens: [] });
    const before = { inside: await meanColour(640, 448, 0, 120), outside: await meanColour(640, 448, 200, 260) };
    await page.click('#vfxBtn');
    await drag(await screenOf(640, 448), await screenOf(640 + 150, 448));
    await page.waitForTimeout(450);
    const after = { inside: await meanColour(640, 448, 0, 120), outside: await meanColour(640, 448, 200, 260) };
    expect(warmth(after.inside) - warmth(before.inside)).toBeGreaterThan(25);
    expect(Math.abs(warmth(after.outside) - warmth(before.outside))).toBeLessThan(6);
  });

  it('a web left on the map survives a reload and leaves from the list', async () => {
    await openTable({ tokens: [] });
    await page.click('#vfxBtn');
    await page.click('[data-vfx="toile"]');
    await page.click('[data-vstay="1"]');
    await drag(await screenOf(640, 448), await screenOf(640 + 130, 448));
    await page.waitForFunction(() => !!localStorage.getItem('tb-state-v4')?.includes('"toile"'));
    expect((await savedMarks()).map(({ kind, fx, sh, x, y, ex }) => ({ kind, fx, sh, x, y, ex }))).toEqual([{ kind: 'vfx', fx: 'toile', sh: 'circle', x: 640, y: 448, ex: 640 + 128 }]);
    await page.reload();
    await page.waitForFunction(() => !(document.querySelector('#app') as HTMLElement | null)?.hidden);
    await page.click('#vfxBtn');
    await page.waitForSelector('#vfxList [data-vdel]');
    expect(await page.textContent('#vfxList')).toContain('Toile');
    await page.click('#vfxList [data-vdel]');
    await page.waitForFunction(() => !localStorage.getItem('tb-state-v4')?.includes('"toile"'));
    expect(await page.textContent('#vfxList')).toBe('');
  });

  it('an attack with an effect aims from its token; Shift-clicks cast again, a plain click casts and ends the aim', async () => {
    const attack = { name: 'Souffle', stat: 'con', hit: 0, dmg: '2d6', dbonus: 0, type: 'feu', vfx: 'toile', vsh: 'circle', vsz: 3, vstay: true };
    await openTable({ tokens: [tok({ id: 1, x: 1, y: 1, sheet: { attacks: [attack] } as unknown as Token['sheet'] })] });
    await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      const t = s.state.tokens[0];
      s.routines.rollAttack(t, (t.sheet as unknown as { attacks: unknown[] }).attacks[0]);
    });
    expect(await page.textContent('#toast')).toContain('Souffle : clique sur la carte pour viser');
    const zones = () => page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.marks.filter((m) => m.kind === 'vfx').length);
    for (const [x, shift] of [[500, true], [700, true], [900, false], [1000, false]] as const) {
      const at = await screenOf(x, 500);
      if (shift) await page.keyboard.down('Shift');
      await page.mouse.click(at.x, at.y);
      if (shift) await page.keyboard.up('Shift');
    }
    expect(await zones()).toBe(3);
  });
});

describe('token effects and frames', () => {
  it('rage posts its line in the chat', async () => {
    await openTable({ tokens: [tok({ id: 1, name: 'Brune', x: 4, y: 4 })] });
    await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.openSheet(1));
    await page.waitForSelector('#sheetBody [data-fx="rage"]', { state: 'attached' });
    await page.evaluate(() => document.querySelector<HTMLElement>('#sheetBody [data-fx="rage"]')!.click());
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Brune entre en rage !'));
    expect((await feedText()).match(/entre en rage/g)).toHaveLength(1);
  });

  it('the base frame puts a gold ring around a token; an empty frame leaves none', async () => {
    const ring = async (frame?: string) => {
      await openTable({ tokens: [tok({ id: 1, x: 9, y: 6, color: '#202020', ...(frame === undefined ? {} : { frame }) })] });
      // Without the hit-point ring, which would cover the band.
      await page.evaluate(() => delete (window as unknown as { __tbTest: Seam }).__tbTest.state.hpRing);
      await page.waitForTimeout(300);
      await nextFrames(page);
      // The disc's radius is 25 px; the gold band of the base frame lies between 0.98 and 1.12 radii.
      return meanColour(9 * 64 + 32, 6 * 64 + 32, 24.5, 28);
    };
    const none = await ring('');
    const base = await ring();
    expect(base[0] - none[0]).toBeGreaterThan(40);
    expect(warmth(base)).toBeGreaterThan(warmth(none) + 25);
  });
});

describe('frame import', () => {
  it('a file that does not decode says so and adds nothing; a wide picture is reduced to 512 px and worn', async () => {
    await openTable({ tokens: [tok({ id: 1, name: 'Sélène', x: 4, y: 4 })] });
    await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.routines.openSheet(1));
    await page.setInputFiles('#frameFile', { name: 'cassé.png', mimeType: 'image/png', buffer: Buffer.from('pas une image') });
    await page.locator('#toast', { hasText: 'Image illisible' }).waitFor();
    expect(await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.frames ?? [])).toEqual([]);

    await page.setInputFiles('#frameFile', { name: 'Lierre.png', mimeType: 'image/png', buffer: await pngFile(page, 2048, 1024) });
    await page.locator('#toast', { hasText: 'Cadre ajouté' }).waitFor();
    const added = await page.evaluate(async () => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      const [frame] = s.state.frames as { name: string; src: string }[];
      const image = new Image();
      image.src = frame.src;
      await image.decode();
      return { name: frame.name, w: image.naturalWidth, h: image.naturalHeight, worn: s.state.tokens[0].frame === frame.src };
    });
    expect(added).toEqual({ name: 'Lierre', w: 512, h: 256, worn: true });
  });
});

describe('portrait cropper', () => {
  it('cuts a 220 px portrait from the middle of a 900 × 600 image, and crops it again', async () => {
    await openTable({ tokens: [tok({ id: 1, name: 'Sélène', x: 4, y: 4 })] });
    await page.evaluate(async () => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      const c = document.createElement('canvas');
      c.width = 900;
      c.height = 600;
      const g = c.getContext('2d')!;
      g.fillStyle = '#c03020';
      g.fillRect(0, 0, 900, 600);
      g.fillStyle = '#2040c0';
      g.fillRect(150, 0, 600, 600);
      const url = c.toDataURL('image/png');
      const image = new Image();
      image.src = url;
      await image.decode();
      s.routines.openCropper(s.state.tokens[0], image, url, null, true);
    });
    await page.waitForSelector('#cropWrap:not([hidden])');
    expect(await page.textContent('#cropWho')).toBe('Sélène');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#cropWrap', { state: 'hidden' });
    const first = await page.evaluate(async () => {
      const t = (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens[0];
      const image = new Image();
      image.src = t.img!;
      await image.decode();
      const c = document.createElement('canvas');
      c.width = c.height = 220;
      c.getContext('2d')!.drawImage(image, 0, 0);
      const [r, , b] = c.getContext('2d')!.getImageData(5, 110, 1, 1).data;
      return { w: image.naturalWidth, h: image.naturalHeight, crop: t.crop, blue: b > r };
    });
    expect(first).toEqual({ w: 220, h: 220, crop: { sx: 150, sy: 0, sw: 600 }, blue: true });
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Sélène a un nouveau portrait.'));

    await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      s.routines.recropPortrait(s.state.tokens[0]);
    });
    await page.waitForSelector('#cropWrap:not([hidden])');
    const box = (await page.locator('#cropCv').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -100);
    await page.click('#cropOk');
    await page.waitForSelector('#cropWrap', { state: 'hidden' });
    const crop = await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens[0].crop!);
    expect(crop.sw).toBeCloseTo(600 / 1.08, 3);
    await page.waitForFunction(() => document.querySelector('#feed')?.textContent?.includes('Sélène a un portrait recadré.'));

    // A press on the veil around the card closes without a change.
    await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      s.routines.recropPortrait(s.state.tokens[0]);
    });
    await page.waitForSelector('#cropWrap:not([hidden])');
    // A drag from the picture out onto the veil only moves the picture.
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(5, 5, { steps: 4 });
    await page.mouse.up();
    expect(await page.locator('#cropWrap').isVisible()).toBe(true);
    await page.locator('#cropWrap').click({ position: { x: 5, y: 5 } });
    await page.waitForSelector('#cropWrap', { state: 'hidden' });
    expect(await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens[0].crop!.sw)).toBeCloseTo(600 / 1.08, 3);
  });
});
