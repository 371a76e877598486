// The Groupe tab, the reserve and the initiative tracker on the local table. The test seam hands
// over the table and the interface state.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Token } from '../model/token';
import { openPage, nextFrames, reloadWithTable } from './fixture';


interface Seam {
  state: Record<string, unknown> & {
    tokens: Token[];
    roster: Token[];
    folders?: { id: string; name: string }[];
    order: { id: number; v: number | null }[];
    turn: number;
    round: number;
  };
  ui: { selectedTokenId: number | null; sideTab: string };
}

let page: Page;

const seam = <T>(read: (s: Seam) => T): Promise<T> => page.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;
const feedText = () => page.evaluate(() => document.querySelector('#feed')?.textContent ?? '');

async function openTable(table: Record<string, unknown>): Promise<void> {
  await reloadWithTable(page, table);
}

const tok = (over: Partial<Token>): Token => ({ id: 1, name: 'Aldric', color: '#2f5aa8', x: 2, y: 2, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...over });

/** A reserve card dragged onto the board cell (x, y), centre of that cell. */
async function dragCardToCell(id: number, x: number, y: number): Promise<void> {
  const target = await page.evaluate(
    ([x, y]) => {
      const s = (window as unknown as { __tbTest: { ui: { view: { x: number; y: number; s: number } } } }).__tbTest;
      const v = s.ui.view;
      const r = document.querySelector('#cv')!.getBoundingClientRect();
      return { x: v.x + (x + 0.5) * 64 * v.s, y: v.y + (y + 0.5) * 64 * v.s, left: r.left, top: r.top };
    },
    [x, y] as const,
  );
  await page.dragAndDrop(`#side [data-drag="${id}"]`, '#cv', { targetPosition: { x: target.x, y: target.y } });
}

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

describe('the Groupe tab', () => {
  it('creates a blue player character in the reserve, and an unnamed one as "Inconnu"', async () => {
    await openTable({ tokens: [tok({})], roster: [], nextId: 5 });
    await page.fill('#newName', 'Mira');
    await page.selectOption('#newKind', 'pj');
    await page.click('#addRes');
    await page.fill('#newName', '');
    await page.selectOption('#newKind', 'pnj');
    await page.click('#addRes');
    expect(await seam((s) => s.state.roster.map((t) => [t.id, t.name, t.color, t.pj ?? false]))).toEqual([
      [5, 'Mira', '#2f5aa8', true],
      [6, 'Inconnu', '#7d2018', false],
    ]);
    expect(await page.locator('#side .tcard.res').count()).toBe(2);
    expect(await feedText()).toContain('Mira est créé dans la réserve.');
    expect(await page.textContent('#side .stabs [data-tab="group"]')).toContain('1 jeton');
  });

  it('with "Garder en réserve" on, two drags place two numbered copies and the reserve keeps its character', async () => {
    await openTable({ tokens: [], roster: [tok({ id: 3, name: 'Loup', color: '#6e6a64' })], nextId: 4 });
    await page.check('#rosterCopy');
    await dragCardToCell(3, 4, 4);
    await dragCardToCell(3, 4, 4);
    expect(await seam((s) => s.state.tokens.map((t) => [t.name, t.x, t.y]))).toEqual([
      ['Loup 2', 4, 4],
      ['Loup 3', 4, 4],
    ]);
    expect(await seam((s) => [s.state.roster.map((t) => t.id), s.ui.selectedTokenId])).toEqual([[3], 5]);
  });

  it('a drag with Alt held places a selected copy and keeps the character in the reserve', async () => {
    await openTable({ tokens: [], roster: [tok({ id: 3, name: 'Garde' })], nextId: 4 });
    await page.keyboard.down('Alt');
    await dragCardToCell(3, 3, 3);
    await page.keyboard.up('Alt');
    expect(await seam((s) => [s.state.tokens.map((t) => [t.id, t.name]), s.state.roster.map((t) => t.id), s.ui.selectedTokenId])).toEqual([[[4, 'Garde 2']], [3], 4]);
  });

  it('renames a folder with spaces in its name; Escape leaves the name as it was', async () => {
    await openTable({ tokens: [], roster: [tok({ id: 3 })], folders: [{ id: 'f1', name: 'Crypte' }], nextId: 4 });
    await page.click('#side [data-fedit="f1"]');
    await page.waitForSelector('#side .frename:focus');
    await page.keyboard.type('Les morts du port');
    expect(await page.locator('#side .rfold').getAttribute('open')).toBe('');
    await page.keyboard.press('Enter');
    expect(await page.textContent('#side .rfold .fname')).toBe('Les morts du port');
    await page.click('#side [data-fedit="f1"]');
    await page.waitForSelector('#side .frename:focus');
    await page.keyboard.type('Autre');
    await page.keyboard.press('Escape');
    expect(await seam((s) => s.state.folders?.[0].name)).toBe('Les morts du port');
    expect(await page.locator('#side .frename').count()).toBe(0);
  });

  it('a drag without copies moves the character to the cell under the pointer, and Delete stows it back', async () => {
    await openTable({ tokens: [], roster: [tok({ id: 3, name: 'Brok' })], nextId: 4 });
    await dragCardToCell(3, 6, 5);
    expect(await seam((s) => [s.state.tokens.map((t) => [t.id, t.x, t.y]), s.state.roster.length, s.ui.selectedTokenId])).toEqual([[[3, 6, 5]], 0, 3]);
    await page.locator('#cv').focus().catch(() => undefined);
    await page.keyboard.press('Delete');
    expect(await seam((s) => [s.state.tokens.length, s.state.roster.map((t) => t.id)])).toEqual([0, [3]]);
    expect(await feedText()).toContain('Brok est rangé dans la réserve.');
  });

  it('sorts characters into folders by drag, searches above six, keeps a folder closed across renders', async () => {
    const roster = ['Brok', 'Mira', 'Tal', 'Ysolde', 'Garn', 'Pip', 'Hector'].map((name, i) => tok({ id: 10 + i, name }));
    roster[0].sheet = { cls: 'Guerrier', level: 3, race: 'Nain' } as never;
    await openTable({ tokens: [], roster, nextId: 20 });
    await page.click('#newFolder');
    await page.waitForSelector('#side .frename:focus');
    await page.keyboard.type('Crypte');
    await page.keyboard.press('Enter');
    expect(await seam((s) => s.state.folders?.map((f) => f.name))).toEqual(['Crypte']);
    await page.dragAndDrop('#side [data-drag="11"]', '#side .rfold');
    await page.dragAndDrop('#side [data-drag="12"]', '#side .rfold');
    expect(await seam((s) => s.state.roster.filter((t) => t.folder).map((t) => t.id))).toEqual([11, 12]);
    expect(await page.textContent('#side .rfold .cnt')).toBe('2');
    // Closed by its summary, it stays closed when the panel draws again.
    await page.click('#side .rfold .fname');
    await page.click('[data-tab="journal"]');
    await page.click('[data-tab="group"]');
    expect(await page.locator('#side .rfold').getAttribute('open')).toBeNull();
    await page.fill('#resSearch', 'guerr');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('resSearch');
    expect(await page.locator('#side .tcard').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-pick')))).toEqual(['10']);
    await page.fill('#resSearch', 'mira');
    expect(await page.locator('#side .rfold').getAttribute('open')).toBe('');
    // Back to the loose list, then the folder goes and its last member stays in the reserve.
    await page.fill('#resSearch', '');
    expect(await page.locator('#side .rfold').getAttribute('open')).toBeNull();
    await page.click('#side .rfold .fname');
    await page.dragAndDrop('#side [data-drag="11"]', '#side .rloose');
    await page.click('#side [data-fdel]');
    expect(await seam((s) => [s.state.folders, s.state.roster.length, s.state.roster.some((t) => t.folder)])).toEqual([[], 7, false]);
  });

  it('keeps each tab’s scroll position', async () => {
    const roster = Array.from({ length: 30 }, (_, i) => tok({ id: 10 + i, name: `Garde ${i}` }));
    await openTable({ tokens: [], roster, nextId: 50 });
    await page.evaluate(() => {
      document.querySelector('#side .scroll')!.scrollTop = 400;
    });
    await nextFrames(page);
    await page.click('[data-tab="beasts"]');
    await page.click('[data-tab="group"]');
    await nextFrames(page);
    expect(await page.evaluate(() => document.querySelector('#side .scroll')!.scrollTop)).toBe(400);
  });
});

describe('a new portrait', () => {
  it('is reduced to 900 px, re-encoded and handed to the cropper; a file that is no image changes nothing', async () => {
    await openTable({ tokens: [tok({ id: 1 })], roster: [], nextId: 2 });
    const png = await page.evaluate(() => {
      const canvas = Object.assign(document.createElement('canvas'), { width: 1800, height: 1200 });
      canvas.getContext('2d')!.fillRect(0, 0, 900, 600);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    await page.evaluate(() => {
      const seam = (window as unknown as { __tbTest: { ui: { sheetTokenId: number }; routines: Record<string, unknown> } }).__tbTest;
      seam.ui.sheetTokenId = 1;
      seam.routines.openCropper = (t: Token, image: HTMLImageElement, source: string, crop: unknown, isNew: boolean) =>
        Object.assign(window, { cropped: { id: t.id, w: image.naturalWidth, h: image.naturalHeight, kind: source.slice(0, 15), crop, isNew } });
    });
    await page.setInputFiles('#portraitFile', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('pas une image') });
    await page.waitForTimeout(200);
    expect(await page.evaluate(() => 'cropped' in window)).toBe(false);
    await page.setInputFiles('#portraitFile', { name: 'mira.png', mimeType: 'image/png', buffer: Buffer.from(png, 'base64') });
    await page.waitForFunction(() => 'cropped' in window);
    expect(await page.evaluate(() => (window as unknown as { cropped: unknown }).cropped)).toEqual({ id: 1, w: 900, h: 600, kind: 'data:image/webp', crop: null, isNew: true });
    expect(await page.inputValue('#portraitFile')).toBe('');
  });
});

describe('the initiative tracker', () => {
  it('runs three rounds, skips a fallen combatant, and keeps the turn when the active one is stowed', async () => {
    await openTable({
      tokens: [tok({ id: 1, name: 'Aldric', pj: true }), tok({ id: 2, name: 'Gobelin', x: 5, color: '#7d2018' }), tok({ id: 3, name: 'Ogre', x: 8, color: '#5b3a7a' })],
      roster: [],
      nextId: 4,
      order: [],
      turn: -1,
      round: 0,
    });
    await page.click('#modeCombat');
    expect(await page.textContent('#turnLbl')).toBe('3 combattants doivent lancer');
    await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest.state;
      s.order.forEach((e) => (e.v = 20 - e.id));
    });
    await page.click('#nextTurn');
    expect(await page.textContent('#roundLbl')).toBe('Round 1');
    expect(await page.textContent('#turnLbl')).toBe('Au tour de Aldric');
    for (let i = 0; i < 6; i++) await page.click('#nextTurn');
    expect(await page.textContent('#roundLbl')).toBe('Round 3');
    const feed = await feedText();
    expect(feed).toContain('Round 2');
    expect(feed).toContain('Round 3');
    // The goblin falls: its turn is skipped.
    await page.evaluate(() => {
      (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens[1].hp = 0;
    });
    await page.click('#nextTurn');
    expect(await page.textContent('#turnLbl')).toBe('Au tour de Ogre');
    expect(await page.locator('#initList .ord').evaluateAll((b) => b.map((x) => x.getAttribute('data-id')))).toEqual(['3', '1', '2']);
    expect(await page.textContent('#initList .osep')).toBe('R4');
    // The ogre goes to the reserve during its own turn: the next one plays.
    await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: { ui: { selectedTokenId: number } } }).__tbTest;
      s.ui.selectedTokenId = 3;
    });
    await page.keyboard.press('Delete');
    expect(await seam((s) => [s.state.order.map((e) => e.id), s.state.turn, s.state.round])).toEqual([[1, 2], 0, 3]);
    expect(await page.textContent('#turnLbl')).toBe('Au tour de Aldric');
    await page.click('#modeExplore');
    expect(await page.textContent('#cTitle')).toBe('Arrêter le combat ?');
    await page.click('#cYes');
    await page.waitForFunction(() => document.querySelector<HTMLElement>('#combat')!.hidden);
    expect(await feedText()).toContain('Fin du combat.');
  });

  it('twelve combatants: the current one shows first, the order scrolls by the wheel and by a drag that selects nobody', async () => {
    const tokens = Array.from({ length: 12 }, (_, k) => tok({ id: k + 1, name: `Gobelin des cavernes ${k + 1}`, x: 1 + (k % 6), y: 1 + Math.floor(k / 6) }));
    await openTable({ tokens, roster: [], nextId: 13, order: tokens.map((t, k) => ({ id: t.id, v: 30 - k })), turn: 7, round: 2 });
    const strip = page.locator('#initList');
    const scrolled = () => strip.evaluate((el) => el.scrollLeft);
    expect(await page.locator('#initList .ord').first().getAttribute('data-id')).toBe('8');
    expect(await strip.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
    const box = (await strip.boundingBox())!;
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.wheel(0, 120);
    await expect.poll(scrolled).toBeGreaterThan(0);
    const selected = await seam((s) => s.ui.selectedTokenId);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 300, y, { steps: 6 });
    await page.mouse.up();
    await expect.poll(scrolled).toBe(0);
    expect(await seam((s) => s.ui.selectedTokenId)).toBe(selected);
    // A new turn brings the current combatant back to the start of the strip.
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.wheel(0, 200);
    await expect.poll(scrolled).toBeGreaterThan(0);
    await page.click('#nextTurn');
    await expect.poll(scrolled).toBe(0);
    expect(await page.locator('#initList .ord.cur').first().getAttribute('data-id')).toBe('9');
  });

  it('a long name in the turn line leaves the order beside it in view', async () => {
    const name = 'Bartholomew-Maximilien de la Tour Sombre';
    await openTable({
      tokens: [tok({ id: 1, name }), tok({ id: 2, name: 'Gobelin', x: 5 })],
      roster: [],
      nextId: 3,
      order: [{ id: 1, v: 15 }, { id: 2, v: 8 }],
      turn: 0,
      round: 1,
    });
    expect(await page.textContent('#turnLbl')).toBe(`Au tour de ${name}`);
    const bar = (await page.locator('#combat').boundingBox())!;
    const first = (await page.locator('#initList .ord').first().boundingBox())!;
    expect(first.x + first.width).toBeLessThanOrEqual(bar.x + bar.width);
  });
});
