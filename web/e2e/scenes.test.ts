// Local table start-up, scenes and travel, the title card and the remembered view, as a user sees them.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, waitForBoard } from './fixture';

interface Seam {
  state: {
    scene: string;
    partyScene: string;
    scenes: { id: string; name: string; tokens?: { id: number; pj?: boolean }[] }[];
    tokens: { id: number; name: string; x: number; y: number; pj?: boolean }[];
    maps: { name: string; w: number; h: number; scale: number; key?: string }[];
  };
  ui: { view: { x: number; y: number; s: number } };
}

let page: Page;

const seam = <T>(read: (s: Seam) => T): Promise<T> =>
  page.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;

async function freshTable(init?: () => void): Promise<void> {
  page = await openPage('/?local=1');
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
  if (init) await page.addInitScript(init);
  await page.reload();
  await waitForBoard(page);
}

const sceneItems = () => page.locator('#sceneList .si');

describe('a first local visit', () => {
  it('opens the crypt with its three opening lines', async () => {
    await freshTable();
    await page.waitForFunction(() => document.querySelectorAll('#feed [data-ct]').length === 3);
    expect(await page.textContent('#sceneTitle')).toBe('La Crypte des Gobelins');
    expect(await page.textContent('#campTitle')).toBe('Mirecrest');
    expect(await page.locator('#feed .card.roll h3').textContent()).toContain('Perception');
    expect(await seam((s) => s.state.maps.map((m) => m.name))).toEqual(['Crypte des Gobelins']);
  });

  it('turns a legacy table and its map image into a map "Carte importée" of the image’s size', async () => {
    page = await openPage('/?local=1');
    const image = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 300;
      canvas.height = 200;
      canvas.getContext('2d')!.fillRect(0, 0, 300, 200);
      return canvas.toDataURL('image/png');
    });
    await page.evaluate((map) => {
      localStorage.clear();
      localStorage.setItem('tb-state-v3', JSON.stringify({ tokens: [{ id: 1, name: 'Aldric', x: 1, y: 1 }], mapScale: 1.5 }));
      localStorage.setItem('tb-map-v3', map);
    }, image);
    await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    await page.reload();
    await waitForBoard(page);
    await page.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.length === 1);
    expect(await seam((s) => s.state.maps.map(({ name, w, h, scale }) => ({ name, w, h, scale })))).toEqual([
      { name: 'Carte importée', w: 300, h: 200, scale: 1.5 },
    ]);
    // The first save writes the current key; the legacy ones stay.
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('tb-state-v4') ?? 'null'));
    expect(saved.maps[0].name).toBe('Carte importée');
    expect(await page.evaluate(() => localStorage.getItem('tb-state-v3') !== null)).toBe(true);
  });
});

describe('scenes', () => {
  beforeEach(async () => {
    await freshTable(() => localStorage.clear());
    await page.click('#scenesBtn');
  });

  it('makes, renames, duplicates and deletes scenes, deletion armed for three seconds', async () => {
    await page.click('#newScene');
    expect(await sceneItems().count()).toBe(2);
    expect(await page.textContent('#sceneTitle')).toBe('Nouvelle scène 2');
    expect(await page.isVisible('#prepBar')).toBe(true);
    expect(await page.textContent('#prepTxt')).toBe('Préparation · le groupe est dans « La Crypte des Gobelins »');
    // The new scene's name is ready for typing.
    await page.keyboard.type('Le pont');
    expect(await page.textContent('#sceneTitle')).toBe('Le pont');
    await page.click('#dupScene');
    expect(await page.textContent('#sceneTitle')).toBe('Le pont (copie)');
    expect(await sceneItems().count()).toBe(3);
    // Only the scene neither displayed nor the party's can go: the first "Le pont".
    const remove = page.locator('#sceneList [data-sdel]');
    expect(await remove.count()).toBe(1);
    await remove.click();
    expect(await remove.textContent()).toBe('Confirmer ?');
    await page.waitForTimeout(3100);
    await remove.click();
    expect(await sceneItems().count()).toBe(3);
    await remove.click();
    expect(await sceneItems().count()).toBe(2);
    expect(await page.locator('#feed').textContent()).toContain('La scène « Le pont » est supprimée.');
  });

  const barCases = [
    { bar: 'the mode switch', show: async () => {} },
    { bar: '#prepBar', show: async () => page.click('#newScene') },
    { bar: '#combat', show: async () => page.click('.seg button:has-text("Combat")') },
  ];
  it.each(barCases)('opens the scene and ambience panels below $bar and within the window', async ({ bar, show }) => {
    await show();
    const box = (await page.locator(bar.startsWith('#') ? bar : '.seg').boundingBox())!;
    for (const button of ['#scenesBtn', '#soundBtn']) {
      if (button === '#soundBtn') {
        await page.click(button);
        // Its library editor makes it taller than the window: it scrolls within it.
        await page.click('#ambBody [data-act="edit"]');
      }
      // The panel follows the bars as they settle, a frame or more after they show on a loaded machine.
      await expect.poll(async () => (await page.locator('.fpanel:not([hidden])').boundingBox())!.y, { message: button }).toBeGreaterThanOrEqual(box.y + box.height);
      const panel = (await page.locator('.fpanel:not([hidden])').boundingBox())!;
      expect(panel.y + panel.height, button).toBeLessThanOrEqual(900);
    }
  });

  it('keeps long scene names inside the head card and the preparation bar between the tool bars', async () => {
    const longest = 'W'.repeat(40);
    await page.fill('#sceneList .sname2', longest);
    await page.click('#newScene');
    await page.keyboard.type(longest);
    await page.click('#scenesClose');
    const boxes = await page.evaluate(() =>
      Object.fromEntries(['#prepBar', '#ptools', '#rtools'].map((s) => [s, document.querySelector(s)!.getBoundingClientRect().toJSON()])),
    );
    expect(boxes['#prepBar'].left).toBeGreaterThanOrEqual(boxes['#ptools'].right);
    expect(boxes['#prepBar'].right).toBeLessThanOrEqual(boxes['#rtools'].left);
    const title = await page.evaluate(() => {
      const element = document.querySelector('#sceneTitle')!;
      return { scroll: element.scrollWidth, width: element.clientWidth };
    });
    expect(title.scroll).toBeLessThanOrEqual(title.width);
  });

  it('takes the party to a prepared scene with its title card, which a click hides', async () => {
    await page.click('#newScene');
    await page.locator('#sceneList .si.cur [data-strans]').click();
    // Leaving the new scene's name field redraws the list on the next task: typing waits for it.
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    await page.fill('#sceneList [data-tset="title"]', 'Le <b>pont</b>');
    await page.fill('#sceneList [data-tset="sub"]', 'Chapitre II');
    await page.selectOption('#sceneList [data-tset="fx"]', 'parchemin');
    await page.click('#prepGo');
    // The bar stands among the preparation tools: the party leaves only once the game master confirms.
    expect(await page.textContent('#cTitle')).toBe('Emmener le groupe dans « Nouvelle scène 2 » ?');
    expect(await seam((s) => s.state.partyScene)).not.toBe(await seam((s) => s.state.scene));
    await page.click('#cYes');
    expect(await page.isVisible('#sceneTrans')).toBe(true);
    expect(await page.getAttribute('#sceneTrans', 'class')).toBe('strans fx-parchemin');
    expect(await page.textContent('#stTitle')).toBe('Le <b>pont</b>');
    expect(await page.textContent('#stSub')).toBe('Chapitre II');
    await page.click('#sceneTrans');
    expect(await page.isHidden('#sceneTrans')).toBe(true);

    expect(await page.isHidden('#prepBar')).toBe(true);
    const party = await seam((s) => ({ party: s.state.partyScene, shown: s.state.scene, pj: s.state.tokens.filter((t) => t.pj).map((t) => t.name) }));
    expect(party.party).toBe(party.shown);
    expect(party.pj).toEqual(['Aldric', 'Sélène']);
    expect(await page.locator('#feed').textContent()).toContain('Le groupe arrive dans « Nouvelle scène 2 ».');
    // The crypt kept its monsters; the party's scene offers no deletion.
    const crypt = sceneItems().filter({ hasText: 'La Crypte des Gobelins' });
    expect(await crypt.locator('.scount').textContent()).toBe('1 carte · 3 jetons');
    expect(await page.locator('#sceneList .si.cur [data-sdel]').count()).toBe(0);
    // Back to the crypt: the characters stand where they left.
    await crypt.locator('[data-sgo]').click();
    expect(await seam((s) => s.state.tokens.filter((t) => t.pj).map((t) => [t.x, t.y]))).toEqual([[5, 6], [6, 7]]);
  });
});

describe('the remembered view', () => {
  it('comes back per scene after a reload', async () => {
    await freshTable(() => {
      if (!sessionStorage.getItem('kept')) localStorage.clear();
      sessionStorage.setItem('kept', '1');
    });
    await page.evaluate(() => Object.assign((window as unknown as { __tbTest: Seam }).__tbTest.ui.view, { x: 101, y: 57, s: 0.8 }));
    // The view is remembered on the next 800 ms tick; switching before it keeps the older one.
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => k.startsWith('tb-view-') && localStorage.getItem(k) === '{"x":101,"y":57,"s":0.8}'));
    await page.click('#scenesBtn');
    await page.click('#newScene');
    await page.evaluate(() => Object.assign((window as unknown as { __tbTest: Seam }).__tbTest.ui.view, { x: -30, y: 12, s: 2 }));
    await page.reload();
    await waitForBoard(page);
    expect(await seam((s) => s.ui.view)).toEqual({ x: -30, y: 12, s: 2 });
    await page.click('#scenesBtn');
    await page.locator('#sceneList [data-sopen]').click();
    expect(await seam((s) => s.ui.view)).toEqual({ x: 101, y: 57, s: 0.8 });
  });

  it('brings a remembered zoom beyond the board’s limits back within them', async () => {
    await freshTable(() => {
      localStorage.clear();
      localStorage.setItem('tb-view-local-sc1', JSON.stringify({ x: 5, y: 6, s: 40 }));
    });
    expect(await seam((s) => s.ui.view)).toEqual({ x: 5, y: 6, s: 4 });
  });
});
