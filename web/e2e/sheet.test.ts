// The sheet window on the local table: opening, rolls from the sheet, live edits, rests,
// conditions and the dock. The test seam hands over the table and the interface state.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Token } from '../model/token';
import type { ViewTransform } from '../model/board';
import { nextFrames, openPage, reloadWithTable, tokenCentre } from './fixture';

const STATE_KEY = 'tb-state-v4';

interface Seam {
  state: Record<string, unknown> & { tokens: Token[] };
  ui: { view: ViewTransform; sheetTokenId: number | null };
}

let page: Page;

const seam = <T>(read: (s: Seam) => T): Promise<T> => page.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;
const feedText = () => page.evaluate(() => document.querySelector('#feed')!.textContent ?? '');

async function openTable(table: Record<string, unknown>): Promise<void> {
  await reloadWithTable(page, table);
}

async function openSheetOf(id: number): Promise<void> {
  const at = await tokenCentre(page, id);
  await page.mouse.dblclick(at.x, at.y);
  await page.waitForSelector('#sheetWin:not([hidden]) #sheetBody .sright');
}

const guerrier = {
  cls: 'Guerrier',
  level: 3,
  race: 'Humain',
  bg: '',
  ac: 18,
  speed: 9,
  stats: { for: 16, dex: 12, con: 14, int: 10, sag: 12, cha: 10 },
  saves: { for: true },
  skills: { athletisme: 1 },
  attacks: [{ name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' }],
  coins: {},
  feats: '',
  inv: '',
  notes: '',
  hdUsed: 2,
};

const tok = (over: Partial<Token>): Token => ({ id: 1, name: 'Brune', color: '#2f5aa8', x: 3, y: 3, size: 1, hp: 3, max: 20, init: 0, vision: 0, hidden: false, ...over });

beforeAll(async () => {
  page = await openPage('/?local=1');
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

describe('sheet window', () => {
  beforeEach(async () => {
    await openTable({ tokens: [tok({ sheet: guerrier as never })], order: [], turn: -1, nextId: 2 });
    await openSheetOf(1);
  });

  it('opens on a double click with its header, computed values and sections', async () => {
    expect(await page.textContent('#swName')).toBe('Brune');
    expect(await page.textContent('#sheetBody [data-d="sub"]')).toBe('Niveau 3 · Humain · Guerrier');
    expect(await page.textContent('#sheetBody [data-d="m-for"]')).toBe('+3');
    expect(await page.textContent('#sheetBody [data-d="sk-athletisme"]')).toBe('+5');
    expect(await page.textContent('#sheetBody [data-d="atk0"]')).toBe('+5');
    expect(await page.textContent('#sheetBody .hd')).toBe('Dés de vie : 1/3 (d10)');
    const open = await page.$$eval('#sheetBody details.sec', (all) => all.map((d) => `${(d as HTMLElement).dataset.sec}:${(d as HTMLDetailsElement).open}`));
    expect(open).toEqual(['ident:false', 'actions:true', 'carac:true', 'comp:true', 'sorts:false', 'caps:false', 'equip:false', 'suivi:false']);
  });

  it('rolls a skill and an attack into the chat as the token', async () => {
    await page.click('#sheetBody [data-roll="skill:athletisme"]');
    await page.waitForFunction(() => document.querySelector('#feed')!.textContent!.includes('Athlétisme'));
    await page.click('#sheetBody [data-roll="atk:0"]');
    await page.waitForFunction(() => document.querySelector('#feed')!.textContent!.includes('Épée longue'));
    const text = await feedText();
    expect(text).toContain('Brune');
    expect(text).toContain('Compétence');
    expect(text).toMatch(/Dégâts tranchant/);
  });

  it('an emptied name stores "?", the header follows, and the caret stays in the field', async () => {
    await page.click('#sheetBody [data-p="name"]');
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    expect(await seam((s) => s.state.tokens[0].name)).toBe('?');
    expect(await page.textContent('#swName')).toBe('?');
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.p)).toBe('name');
    await page.keyboard.type('Ysolde');
    expect(await page.textContent('#swName')).toBe('Ysolde');
    const saved = JSON.parse((await page.evaluate((k) => localStorage.getItem(k), STATE_KEY))!);
    expect(saved.tokens[0].name).toBe('Ysolde');
  });

  it('a short rest spends the die at once and raises the hit points when the dice land', async () => {
    await page.click('#sheetBody #restShort');
    expect(await page.textContent('#sheetBody .hd')).toBe('Dés de vie : 0/3 (d10)');
    expect(await seam((s) => s.state.tokens[0].hp)).toBe(3);
    await page.waitForFunction(() => document.querySelector('#feed')!.textContent!.includes('PV regagnés'), null, { timeout: 8000 });
    const hp = await seam((s) => s.state.tokens[0].hp);
    expect(hp).toBeGreaterThanOrEqual(6);
    expect(hp).toBeLessThanOrEqual(15);
    expect(await page.inputValue('#sheetBody [data-p="hp"]')).toBe(String(hp));
  });

  it('adds a timed condition, keeps the scroll on a rebuild, and reduces to the dock and back', async () => {
    await page.click('#sheetBody #condAdd');
    await page.click('#sheetBody .cpick [data-cond="poisoned"]');
    await page.fill('#sheetBody [data-cdur="poisoned"]', '150');
    await page.press('#sheetBody [data-cdur="poisoned"]', 'Tab');
    expect(await seam((s) => [s.state.tokens[0].conds, s.state.tokens[0].condT])).toEqual([['poisoned'], { poisoned: 99 }]);
    expect(await page.inputValue('#sheetBody [data-cdur="poisoned"]')).toBe('150');
    // In a window as narrow as the band between the tool bars the sheet is one column that scrolls
    // as a whole; wider, its right column scrolls alone. The area that scrolls the conditions is kept.
    const area = await page.$eval('#sheetBody #condAdd', (add) => {
      const column = add.closest<HTMLElement>('.sleft, .sright');
      return column && column.scrollHeight > column.clientHeight ? `#sheetBody .${column.className.split(' ')[0]}` : '#sheetBody';
    });
    await page.$eval(area, (el) => (el.scrollTop = 300));
    expect(await page.$eval(area, (el) => el.scrollTop)).toBe(300);
    // Pressed in place: a pointer click would first scroll the button into view.
    await page.$eval('#sheetBody #condAdd', (add) => (add as HTMLElement).click());
    expect(await page.$eval(area, (el) => el.scrollTop)).toBe(300);
    await page.click('#swMin');
    expect(await page.isHidden('#sheetWin')).toBe(true);
    expect(await page.textContent('#sdName')).toBe('Brune');
    await page.click('#sheetDock');
    expect(await page.isVisible('#sheetWin')).toBe(true);
    await page.click('#swClose');
    expect(await page.isHidden('#sheetWin')).toBe(true);
    expect(await seam((s) => s.ui.sheetTokenId)).toBe(null);
  });

  it('typing the level, class and scores updates the hit dice and the spell numbers in place', async () => {
    await page.click('#sheetBody details[data-sec="ident"] > summary');
    await page.click('#sheetBody details[data-sec="sorts"] > summary');
    await page.selectOption('#sheetBody [data-p="sheet.spellStat"]', 'int');
    await page.fill('#sheetBody [data-p="sheet.level"]', '5');
    await page.fill('#sheetBody [data-p="sheet.cls"]', 'Barbare');
    await page.fill('#sheetBody [data-p="sheet.stats.int"]', '18');
    const shown = await page.evaluate(() => ['.hd', '[data-d="sdc"]', '[data-d="satk"]'].map((s) => document.querySelector(`#sheetBody ${s}`)!.textContent));
    expect(shown).toEqual(['Dés de vie : 3/5 (d12)', '15', '+7']);
  });

  it('the tracking row shows the longest size label whole, and a vision of 13.5 m', async () => {
    await page.click('#sheetBody details[data-sec="suivi"] > summary');
    await page.selectOption('#sheetBody [data-p="size"]', '4');
    await page.fill('#sheetBody [data-p="vision"]', '13.5');
    const room = await page.evaluate(() => {
      /** Text width against the field's inner room; a select keeps about 20 px for its arrow. */
      const fits = (field: HTMLInputElement | HTMLSelectElement, text: string, arrow: number) => {
        const style = getComputedStyle(field);
        const g = document.createElement('canvas').getContext('2d')!;
        g.font = `${style.fontSize} ${style.fontFamily}`;
        const inner = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - arrow;
        return g.measureText(text).width <= inner;
      };
      const size = document.querySelector<HTMLSelectElement>('#sheetBody [data-p="size"]')!;
      const vision = document.querySelector<HTMLInputElement>('#sheetBody [data-p="vision"]')!;
      return [fits(size, size.selectedOptions[0].textContent!, 20), fits(vision, vision.value, 0)];
    });
    expect(room).toEqual([true, true]);
  });

  it('spends a spell slot after its count is set', async () => {
    await page.click('#sheetBody details[data-sec="sorts"] > summary');
    await page.fill('#sheetBody [data-p="sheet.slots.1.max"]', '2');
    await page.press('#sheetBody [data-p="sheet.slots.1.max"]', 'Tab');
    expect(await page.$$eval('#sheetBody [data-slot="1"].on', (all) => all.length)).toBe(2);
    await page.click('#sheetBody [data-slot="1"].on');
    expect(await page.$$eval('#sheetBody [data-slot="1"].on', (all) => all.length)).toBe(1);
    expect(await feedText()).toContain('Brune utilise un emplacement de sort de niveau 1 (1 restant).');
  });
});

describe('the files of the sheet’s body', () => {
  const SHEET_FILES = /\/(dndSheet|sheetBlocks|customSheet)-[\w-]+\.js$/;
  const table = { tokens: [tok({ sheet: guerrier as never })], order: [], turn: -1, nextId: 2 };

  it('are fetched when the pointer first comes to a token, before any double-click', async () => {
    const fetched: string[] = [];
    await page.route(SHEET_FILES, async (route) => {
      fetched.push(route.request().url());
      await route.continue();
    });
    try {
      // Off every token and list, along the top edge of the window.
      await page.mouse.move(720, 1);
      await openTable(table);
      await nextFrames(page);
      expect(fetched).toEqual([]);
      const at = await tokenCentre(page, 1);
      await page.mouse.move(at.x, at.y, { steps: 5 });
      await expect.poll(() => fetched.length).toBeGreaterThan(0);
      expect(await page.isHidden('#sheetWin')).toBe(true);
    } finally {
      await page.unroute(SHEET_FILES);
    }
  });

  it('still on their way, leave the window shown at once, saying the sheet is coming', async () => {
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await page.route(SHEET_FILES, async (route) => {
      await held;
      // Released after the test unrouted it, the request may have been handled already.
      await route.continue().catch(() => undefined);
    });
    try {
      await openTable(table);
      const at = await tokenCentre(page, 1);
      await page.mouse.dblclick(at.x, at.y);
      await page.waitForSelector('#sheetWin:not([hidden])', { timeout: 10_000 });
      expect(await page.textContent('#swName')).toBe('Brune');
      expect(await page.textContent('#sheetBody')).toBe('Chargement de la fiche…');
      release();
      await page.waitForSelector('#sheetWin:not([hidden]) #sheetBody .sright');
      expect(await page.locator('#sheetBody .sheetwait').count()).toBe(0);
    } finally {
      release();
      await page.unroute(SHEET_FILES);
    }
  });
});

describe('who sees what', () => {
  it('a player opening a character he does not own sees only its portrait, name, kind and conditions', async () => {
    await openTable({
      tokens: [tok({ id: 1, name: 'Ana', owner: 'u1', pj: true }), tok({ id: 2, name: 'Bo', owner: 'u2', pj: true, x: 6, conds: ['prone'], condT: { prone: 2 } })],
      order: [],
      turn: -1,
      nextId: 3,
    });
    await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: { session: Record<string, unknown>; routines: { openSheet(id: number): void } } }).__tbTest;
      Object.assign(s.session, { role: 'player', currentUser: { id: 'u1', email: '', name: 'Ana' } });
      document.body.classList.add('role-player');
      s.routines.openSheet(2);
    });
    // The sheet's body comes as a file of its own: the window says so until it is in.
    await page.waitForSelector('#sheetWin:not([hidden]) #sheetBody > :not(.sheetwait)');
    const reduced = await page.evaluate(() => ({
      text: document.querySelector('#sheetBody')!.textContent,
      fields: document.querySelectorAll('#sheetBody input, #sheetBody select, #sheetBody textarea, #sheetBody [data-roll]').length,
    }));
    expect(reduced.fields).toBe(0);
    expect(reduced.text).toContain('Personnage joueur');
    expect(reduced.text).toContain('À terre 2 r.');
    expect(reduced.text).toContain('Seuls son joueur et le maître du jeu peuvent voir cette fiche.');
    await page.evaluate(() => (window as unknown as { __tbTest: { routines: { openSheet(id: number): void } } }).__tbTest.routines.openSheet(1));
    await page.click('#sheetBody details[data-sec="suivi"] > summary');
    expect(await page.isVisible('#sheetBody [data-p="vision"]')).toBe(true);
    expect(await page.$$eval('#sheetBody #delTok, #sheetBody [data-pjset], #sheetBody [data-p="hidden"]', (all) => all.length)).toBe(0);
  });
});
