// The Compendium and Journal tabs and the help on the local table, as a user drives them.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Token } from '../model/token';
import { openPage, reloadWithTable } from './fixture';

interface Seam {
  state: { tokens: Token[]; roster: Token[]; quests?: { title: string; visible: boolean }[] };
  ui: { view: { x: number; y: number; s: number } };
}

let page: Page;
const seam = <T>(read: (s: Seam) => T): Promise<T> => page.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;
const hero: Token = { id: 1, name: 'Aria', color: '#2f5aa8', x: 2, y: 2, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false,
  sheet: { cls: 'Guerrier', level: 1, race: '', bg: '', ac: 10, speed: 9, stats: { for: 10, dex: 16, con: 10, int: 10, sag: 10, cha: 10 }, saves: {}, skills: {}, attacks: [], coins: {}, feats: '', inv: '', notes: '' } } as Token;

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

describe('the bestiary', () => {
  it('places a wolf dragged onto the board, then a second one numbered', async () => {
    await reloadWithTable(page, { tokens: [], roster: [], nextId: 10 });
    await page.click('#side [data-tab="beasts"]');
    // The search typed while the creatures file comes is the next case.
    await page.waitForSelector('#beastList .bcard');
    await page.fill('#beastSearch', 'loup');
    await expect.poll(() => page.locator('#beastList .bcard').count()).toBe(6);
    const cell = await page.evaluate(() => {
      const v = (window as unknown as { __tbTest: Seam }).__tbTest.ui.view;
      return { x: v.x + 4.5 * 64 * v.s, y: v.y + 4.5 * 64 * v.s };
    });
    await page.dragAndDrop('#beastList [data-bdrag="loup"]', '#cv', { targetPosition: cell });
    await page.click('#beastList [data-beastres="loup"]');
    expect(await page.textContent('#beastList [data-beastres="loup"]')).toBe('Ajouté ✓');
    expect(await seam((s) => s.state.tokens.map((t) => [t.name, t.x, t.y, t.hp]))).toEqual([['Loup', 4, 4, 11]]);
    expect(await seam((s) => s.state.roster.map((t) => t.name))).toEqual(['Loup 2']);
    await expect.poll(() => page.textContent('#beastList [data-beastres="loup"]'), { timeout: 5000 }).toBe('Réserve');
  });

  it('keeps the search typed and the rating chosen while the creatures file comes', async () => {
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await page.route('**/srd-beasts-*.js', async (route) => {
      await held;
      // Released after the test unrouted it, the request may have been handled already.
      await route.continue().catch(() => undefined);
    });
    try {
      await reloadWithTable(page, { tokens: [], roster: [], nextId: 10 });
      await page.click('#side [data-tab="beasts"]');
      await page.selectOption('#beastFp', '11+');
      await page.click('#beastSearch');
      await page.keyboard.type('dra');
      release();
      // An adult red dragon is of the file only.
      await expect.poll(() => page.locator('#beastList .bname').allTextContents()).toContainEqual(expect.stringContaining('Dragon rouge adulte'));
      await page.keyboard.type('gon');
      expect(await page.inputValue('#beastSearch')).toBe('dragon');
      expect(await page.inputValue('#beastFp')).toBe('11+');
      const names = await page.locator('#beastList .bname').allTextContents();
      expect(names.filter((n) => !/dragon/i.test(n) || Number(/FP (\d+)/.exec(n)?.[1]) < 11)).toEqual([]);
    } finally {
      release();
      await page.unroute('**/srd-beasts-*.js');
    }
  });
});

describe('the spells and items', () => {
  it('finds "epee" and "fireball", adds a rapier and equips a breastplate', async () => {
    await reloadWithTable(page, { tokens: [hero], roster: [], nextId: 10 });
    await page.evaluate(() => (window as unknown as { __tbTest: { routines: { openSheet(id: number): void } } }).__tbTest.routines.openSheet(1));
    await page.click('#side [data-tab="beasts"]');
    await page.click('[data-comp="sorts"]');
    await page.fill('#compSearch', 'fireball');
    await expect.poll(() => page.locator('#compList .ccard b').allTextContents(), { timeout: 5000 }).toEqual(['Boule de feu', 'Boule de feu à retardement']);
    await page.click('[data-comp="objets"]');
    expect(await page.textContent('.ctarget')).toBe('Ajouter à : Aria');
    await page.fill('#compSearch', 'epee');
    await expect.poll(() => page.locator('#compList .ccard b').allTextContents()).toContain('Épée longue');
    await page.fill('#compSearch', 'rapiere');
    await page.click('[data-copen="it-rapier"]');
    await page.click('[data-cadd="it-rapier"]');
    await page.fill('#compSearch', 'cuirasse');
    await page.click('[data-copen="it-breastplate"]');
    await page.click('[data-cequip="it-breastplate"]');
    const sheet = await seam((s) => s.state.tokens[0].sheet as { ac: number; items: { name: string }[]; attacks: { name: string; stat: string }[] });
    expect(sheet.ac).toBe(16);
    expect(sheet.items.map((i) => i.name)).toEqual(['Rapière']);
    expect(sheet.attacks.map((a) => [a.name, a.stat])).toEqual([['Rapière', 'dex']]);
  });
});

describe('the notebook and help', () => {
  it('"?" opens the help outside fields only, Escape closes it', async () => {
    await reloadWithTable(page, null);
    await page.click('#cv', { position: { x: 5, y: 5 } });
    await page.keyboard.press('?');
    await expect.poll(() => page.isVisible('#helpModal')).toBe(true);
    expect(await page.locator('#helpBody .hgrid section').count()).toBe(7);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.isVisible('#helpModal')).toBe(false);
    await page.focus('#chatInput');
    await page.keyboard.press('?');
    expect(await page.inputValue('#chatInput')).toBe('?');
    expect(await page.isVisible('#helpModal')).toBe(false);
  });

  it('reveals a quest with one chat line', async () => {
    await reloadWithTable(page, null);
    await page.click('#side [data-tab="journal"]');
    await page.click('[data-jsub="quests"]');
    await page.click('#ckNew');
    await page.fill('[data-ck="title"]', 'La relique');
    await page.check('[data-ck="visible"]');
    await expect.poll(() => page.locator('#feed', { hasText: 'Nouvelle quête : La relique.' }).count()).toBe(1);
    expect(await seam((s) => s.state.quests?.map((q) => [q.title, q.visible]))).toEqual([['La relique', true]]);
  });

  it('wraps a journal card’s long title and excerpt inside the column', async () => {
    await reloadWithTable(page, null);
    await page.click('#side [data-tab="journal"]');
    await page.click('[data-jsub="notes"]');
    await page.click('#jNew');
    await page.fill('#jTitle', 'Le marchand de la ville basse et ses trois fils, qui mentent tous');
    await page.fill('#jBody', `${'Ils disent venir du nord. '.repeat(4)}${'X'.repeat(80)}`);
    await page.click('#jSave');
    const card = await page.locator('#jPane .jcard').evaluate((el) => ({ scroll: el.scrollWidth, width: el.clientWidth }));
    expect(card.scroll).toBeLessThanOrEqual(card.width);
  });
});
