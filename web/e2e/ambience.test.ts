import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { nextFrames, openPage, waitForBoard, silentWav } from './fixture';

interface Seam {
  state: Record<string, unknown> & { critSnd?: { crit?: { mode: string; src?: string; name?: string } } };
  session: { role: string };
}

/** The page's test seam, written out in each page function (they run in the page, without this module). */
type SeamWindow = { __tbTest: Seam };

/** A local table with the test seam and a count of the audio contexts the page makes. */
async function openTable(options: Parameters<typeof openPage>[1] = {}): Promise<Page> {
  const page = await openPage('/?local=1', options);
  await page.addInitScript(() => {
    Object.assign(window, { __tbTest: {}, __audioContexts: 0 });
    const Native = window.AudioContext;
    window.AudioContext = class extends Native {
      constructor(options?: AudioContextOptions) {
        super(options);
        (window as unknown as { __audioContexts: number }).__audioContexts++;
      }
    };
  });
  await page.reload();
  await waitForBoard(page);
  return page;
}


describe('a click that chooses the scene’s sound', () => {
  type SoundSeam = { __tbTest: { sound: { on: boolean; loops: Record<string, unknown> } } };
  it.each([
    ['a loop turned on', '#ambBody [data-loop][aria-pressed="false"]'],
    ['a weather', '#ambBody [data-weather="rain"]'],
  ])('starts the sound: %s', async (_case, button) => {
    const page = await openTable();
    await page.click('#soundBtn');
    await page.click(button);
    await expect.poll(() => page.evaluate(() => (window as unknown as SoundSeam).__tbTest.sound.on)).toBe(true);
    // The scene's loops play at once, and the panel no longer asks for sound.
    await expect.poll(() => page.evaluate(() => Object.keys((window as unknown as SoundSeam).__tbTest.sound.loops).length)).toBeGreaterThan(0);
    await page.waitForSelector('#ambBody [data-vol="master"]');
    expect(await page.locator('#ambBody [data-act="on"]').count()).toBe(0);
  });
});

describe('the ambience panel', () => {
  let page: Page;
  beforeAll(async () => {
    page = await openTable();
  });

  it('makes no audio context before anyone presses anything, though the table has loops on', async () => {
    expect(await page.evaluate(() => Object.keys(((window as unknown as SeamWindow).__tbTest.state.sound as { loops: object }).loops).length)).toBeGreaterThan(0);
    expect(await page.evaluate(() => (window as unknown as { __audioContexts: number }).__audioContexts)).toBe(0);
  });

  it('shows the game master weather, loops, effects and the import, and never beside the scenes panel', async () => {
    await page.click('#soundBtn');
    expect(await page.getAttribute('#soundBtn', 'aria-pressed')).toBe('true');
    const body = page.locator('#ambBody');
    expect(await body.locator('[data-weather]').count()).toBe(6);
    expect(await body.locator('[data-loop]').count()).toBe(6);
    expect(await body.locator('[data-loop][aria-pressed="true"]').count()).toBe(2);
    expect(await body.locator('[data-sfx]').count()).toBe(7);
    expect(await body.locator('label[for="soundfile"]').textContent()).toBe('+ Importer une musique ou un son');
    await page.click('#scenesBtn');
    expect(await page.isHidden('#ambPanel')).toBe(true);
    expect(await page.getAttribute('#soundBtn', 'aria-pressed')).toBe('false');
  });

  it('enables sound on a click and then shows the volume', async () => {
    await page.click('#soundBtn');
    await page.click('#ambBody [data-act="on"]');
    await page.waitForSelector('#ambBody [data-vol="master"]');
    expect(await page.locator('#ambBody [data-act="mute"]').textContent()).toBe('Couper');
  });

  it('shows a player only his sound switch and the legend', async () => {
    await page.click('#ambClose');
    await page.evaluate(() => ((window as unknown as SeamWindow).__tbTest.session.role = 'player'));
    await page.click('#soundBtn');
    const body = page.locator('#ambBody');
    expect(await body.locator('[data-weather], [data-loop], [data-sfx]').count()).toBe(0);
    expect(await body.textContent()).toContain('La météo, les ambiances et les musiques sont choisies par le maître du jeu.');
    expect(await body.locator('[data-vol="master"]').count()).toBe(1);
    await page.evaluate(() => ((window as unknown as SeamWindow).__tbTest.session.role = 'local'));
    await page.click('#ambClose');
  });
});

describe('tracks and library sounds at a local table', () => {
  it('an imported track plays from the button and, without its loop, ends stopped and saved', async () => {
    const page = await openTable();
    await page.click('#soundBtn');
    await page.setInputFiles('#soundfile', { name: 'Fanfare_courte.wav', mimeType: 'audio/wav', buffer: silentWav(800) });
    await page.waitForSelector('#ambBody .trk');
    expect(await page.locator('#ambBody .trk .tname').textContent()).toBe('Fanfare_courte');
    await page.click('#ambBody [data-tloop]');
    await page.click('#ambBody [data-tplay]');
    expect(await page.getAttribute('#ambBody [data-tplay]', 'title')).toBe('Pause');
    await page.waitForSelector('#ambBody [data-tplay][title="Lecture"]', { timeout: 5000 });
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('tb-state-v4')!).sound.tracks[0]);
    expect(saved).toMatchObject({ name: 'Fanfare_courte', loop: false, playing: false });
  });

  it('a sound added to the library is listed with its "perso" mark', async () => {
    const page = await openTable();
    await page.click('#soundBtn');
    await page.click('#ambBody [data-act="edit"]');
    const chooser = page.waitForEvent('filechooser');
    await page.click('#ambBody [data-act="newloop"]');
    await (await chooser).setFiles({ name: 'vieille__forge-2.wav', mimeType: 'audio/wav', buffer: silentWav(800) });
    const row = page.locator('#ambBody [data-loop^="cl"]');
    await row.waitFor();
    expect(await row.textContent()).toBe('vieille forge 2 perso');
    expect(await page.locator('#ambBody [data-libdel]').count()).toBe(1);
  });

  it('keeps a library sound with a long name inside the panel', async () => {
    const page = await openTable();
    await page.click('#soundBtn');
    await page.click('#ambBody [data-act="edit"]');
    const chooser = page.waitForEvent('filechooser');
    await page.click('#ambBody [data-act="newloop"]');
    await (await chooser).setFiles({ name: `${'Forge'.repeat(16)}.wav`, mimeType: 'audio/wav', buffer: silentWav(800) });
    const row = page.locator('#ambBody .ambrow:has([data-loop^="cl"])');
    await row.waitFor();
    const panel = (await page.locator('#ambPanel').boundingBox())!;
    for (const part of await row.locator(':scope > *').all()) {
      const box = (await part.boundingBox())!;
      expect(box.x + box.width).toBeLessThanOrEqual(panel.x + panel.width);
    }
  });
});

describe('the weather over the board', () => {
  it('rain darkens the board and snow lightens it, by their veils', async () => {
    const page = await openTable({ reducedMotion: 'reduce' });
    // The veils are tinted: rain's dark blue lightens the blackest corners, so the lit part of
    // the board (bright without weather) is where each must show its effect.
    const mean = async (type: string) => {
      await page.evaluate((t) => ((window as unknown as SeamWindow).__tbTest.state.weather = { type: t, k: 1 }), type);
      await nextFrames(page);
      return page.evaluate(() => {
        const w = window as unknown as { __lit?: number[] };
        const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
        const data = cv.getContext('2d')!.getImageData(0, 0, cv.width, cv.height).data;
        const lum = (i: number) => 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
        if (!w.__lit) {
          w.__lit = [];
          for (let i = 0; i < data.length; i += 4) if (lum(i) > 60) w.__lit.push(i);
        }
        return w.__lit.reduce((sum, i) => sum + lum(i), 0) / w.__lit.length;
      });
    };
    const none = await mean('none');
    const rain = await mean('rain');
    const snow = await mean('snow');
    expect(rain).toBeLessThan(none - 5);
    expect(snow).toBeGreaterThan(none + 5);
  });
});

describe('critical sounds at a local table', () => {
  it('an imported critical sound survives a reload through its "idb:" key', async () => {
    const page = await openTable();
    await page.setInputFiles('#critFile', { name: 'cri.wav', mimeType: 'audio/wav', buffer: silentWav(800) });
    await page.waitForFunction(() => (window as unknown as SeamWindow).__tbTest.state.critSnd?.crit?.mode === 'perso');
    await page.reload();
    await waitForBoard(page);
    const crit = await page.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.critSnd?.crit);
    expect(crit).toMatchObject({ mode: 'perso', name: 'cri.wav' });
    expect(crit?.src).toMatch(/^idb:cs/);
    const stored = await page.evaluate(
      (key) =>
        new Promise<string>((done) => {
          const open = indexedDB.open('tessarine-box', 1);
          open.onsuccess = () => {
            const get = open.result.transaction('img').objectStore('img').get(key);
            get.onsuccess = () => done(String(get.result).slice(0, 20));
          };
        }),
      crit!.src!.slice(4),
    );
    expect(stored).toBe('data:audio/wav;base6');
  });
});
