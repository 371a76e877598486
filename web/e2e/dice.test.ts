import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, waitForBoard, boardBox } from './fixture';
import { initialTableState } from '../core/state';
import { DEFAULT_FRAME, fitViewTransform } from '../common/boardGeometry';

async function openTable(options: Parameters<typeof openPage>[1] = {}): Promise<Page> {
  const page = await openPage('/?local=1', options);
  await page.waitForSelector('#app:not([hidden]) #diceBtns .die');
  return page;
}

async function send(page: Page, text: string): Promise<void> {
  await page.fill('#chatInput', text);
  await page.press('#chatInput', 'Enter');
}

describe('dice and chat at a local table (reduced motion)', () => {
  let page: Page;
  beforeAll(async () => {
    page = await openTable({ reducedMotion: 'reduce' });
  });

  it('posts the card of a roll command at once', async () => {
    await send(page, '/r 4d6kh3');
    const card = page.locator('#feed .card.roll').last();
    await expect(card.locator('h3').textContent({ timeout: 500 })).resolves.toBe('4D6KH3');
    expect(await card.locator('.dice .d').count()).toBe(4);
    expect(await card.locator('.dice .d.drop').count()).toBe(1);
    expect(await card.locator('footer').textContent()).toMatch(/^4d6kh3 \[(\(?[1-6]\)?, ){3}\(?[1-6]\)?\]$/);
    expect(await page.inputValue('#chatInput')).toBe('');
  });

  it('builds 2d6+1d20 in the tray and rolls it', async () => {
    await page.click('#diceBtns .die[data-d="6"]');
    await page.click('#diceBtns .die[data-d="6"]');
    await page.click('#diceBtns .die[data-d="20"]');
    await page.click('#diceBtns .die[data-d="8"]');
    await page.click('#diceBtns .die[data-d="8"]', { button: 'right' });
    await page.click('#diceBtns .die[data-d="4"]', { button: 'right' });
    expect(await page.textContent('#poolRoll')).toBe('Lancer 2d6 + 1d20');
    expect(await page.textContent('#diceBtns .die[data-d="6"] .pc')).toBe('2');
    expect(await page.locator('#diceBtns .die.on').count()).toBe(2);
    await page.click('#poolRoll');
    const card = page.locator('#feed .card.roll').last();
    expect(await card.locator('h3').textContent()).toBe('2D6 + 1D20');
    expect(await card.locator('.dice .d').count()).toBe(3);
    expect(await page.isHidden('#poolBox')).toBe(true);
    expect(await page.locator('#diceBtns .die.on').count()).toBe(0);
  });

  it('spends the armed advantage on the next single d20 only', async () => {
    await page.click('#advBtn');
    await page.click('#disBtn');
    expect(await page.getAttribute('#advBtn', 'aria-pressed')).toBe('false');
    expect(await page.getAttribute('#disBtn', 'aria-pressed')).toBe('true');
    await send(page, '/r 1d20kh1');
    expect(await page.locator('#feed .card.roll footer').last().textContent()).toMatch(/^1d20kh1 \[\d+\]( · réussite critique !| · échec critique)?$/);
    expect(await page.getAttribute('#disBtn', 'aria-pressed')).toBe('true');
    await send(page, '/r 1d20+5');
    const card = page.locator('#feed .card.roll').last();
    expect(await card.locator('h3').textContent()).toBe('1D20+5');
    expect(await card.locator('footer').textContent()).toMatch(/^2d20kl1 \[.+\] \+ 5 · avec désavantage( · réussite critique !| · échec critique)?$/);
    expect(await page.getAttribute('#disBtn', 'aria-pressed')).toBe('false');
  });

  it('rolls from the formula popup and keeps the formula there', async () => {
    await page.click('#formulaBtn');
    expect(await page.getAttribute('#formulaBtn', 'aria-pressed')).toBe('true');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('formula');
    await page.fill('#formula', ' 1d6+2 ');
    await page.press('#formula', 'Enter');
    expect(await page.locator('#feed .card.roll').last().locator('h3').textContent()).toBe('1D6+2');
    expect(await page.inputValue('#formula')).toBe(' 1d6+2 ');
    await page.press('#formula', 'Escape');
    expect(await page.isHidden('#formPop')).toBe(true);
    expect(await page.getAttribute('#formulaBtn', 'aria-pressed')).toBe('false');
  });

  it('posts actions and narration as their own kinds', async () => {
    await send(page, '/me ouvre la porte');
    await send(page, '/narr Un courant d’air glacé.');
    expect(await page.locator('#feed .emote').last().textContent()).toBe('MJLe MJ ouvre la porte');
    expect(await page.locator('#feed .narr').last().textContent()).toBe('Un courant d’air glacé.');
  });

  it('has no whisper offline: the recipient stays hidden and a line goes to the whole table', async () => {
    expect(await page.isHidden('#targetRow')).toBe(true);
    expect(await page.getAttribute('#chatInput', 'placeholder')).toBe('Message, ou /r 1d20+5');
    await send(page, 'Bonjour <b>tout</b> le monde');
    const card = page.locator('#feed .card').last();
    expect(await card.locator('.txt').textContent()).toBe('Bonjour <b>tout</b> le monde');
    // A new line also wears the short-lived "fresh" highlight; no other class may mark it private.
    expect((await card.getAttribute('class'))!.split(/\s+/).filter((c) => c !== 'fresh')).toEqual(['card']);
    expect(await card.locator('.ptag').count()).toBe(0);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tb-chat-v1') ?? '[]'));
    expect(stored.at(-1)).toMatchObject({ type: 'msg', text: 'Bonjour <b>tout</b> le monde', sp: null });
  });

  it('refuses a whisper offline: nothing reaches the feed or the stored chat', async () => {
    const lines = await page.locator('#feed [data-ct]').count();
    await send(page, '/w Aldric le code est sésame-secret');
    expect(await page.locator('#feed .sys').last().textContent()).toBe('Les murmures, c’est seulement en ligne : rien n’a été envoyé.');
    expect(await page.locator('#feed [data-ct]').count()).toBe(lines + 1);
    expect(await page.textContent('#feed')).not.toContain('sésame-secret');
    expect(await page.evaluate(() => localStorage.getItem('tb-chat-v1'))).not.toContain('sésame-secret');
    expect(await page.inputValue('#chatInput')).toBe('/w Aldric le code est sésame-secret');
    await page.fill('#chatInput', '');
  });

  it('caps what a formula field and the chat input take', async () => {
    expect(await page.getAttribute('#formula', 'maxlength')).toBe('100');
    expect(await page.getAttribute('#chatInput', 'maxlength')).toBe('500');
    await send(page, `/r ${'100d1000+'.repeat(20)}1`);
    expect(await page.locator('#feed .sys').last().textContent()).toBe('Formule trop longue : 100 caractères au plus.');
  });

  it('answers an unreadable roll command with a line for the roller only', async () => {
    const cards = await page.locator('#feed .card.roll').count();
    await send(page, '/r 2d6*<i>');
    expect(await page.locator('#feed .sys').last().innerHTML()).toBe('Formule incomprise : <b>2d6*&lt;i&gt;</b>. Essaie 2d6+3 ou 1d20+5.');
    expect(await page.locator('#feed .card.roll').count()).toBe(cards);
  });

  it('leaves Enter to the chat input, and gives it to the pool from a focused die button', async () => {
    const cards = await page.locator('#feed .card.roll').count();
    await page.click('#diceBtns .die[data-d="4"]');
    await send(page, 'Encore un instant');
    expect(await page.locator('#feed .card.roll').count()).toBe(cards);
    expect(await page.textContent('#poolRoll')).toBe('Lancer 1d4');
    await page.focus('#diceBtns .die[data-d="4"]');
    await page.keyboard.press('Enter');
    expect(await page.locator('#feed .card.roll').last().locator('h3').textContent()).toBe('1D4');
    // Had the key reached the button too, a die would be waiting again.
    expect(await page.isHidden('#poolBox')).toBe(true);
  });

  it('deletes a line from its context menu', async () => {
    const before = await page.locator('#feed [data-ct]').count();
    await page.locator('#feed .narr').last().click({ button: 'right' });
    await page.click('.chatmenu [data-chatact="delete"]');
    expect(await page.locator('#feed [data-ct]').count()).toBe(before - 1);
    expect(await page.locator('#feed .narr').count()).toBe(0);
  });

  it('finds the chat again after a reload', async () => {
    const lines = await page.locator('#feed [data-ct]').allTextContents();
    await page.reload();
    await page.waitForSelector('#app:not([hidden]) #diceBtns .die');
    expect(await page.locator('#feed [data-ct]').allTextContents()).toEqual(lines);
  });
});

describe('a damaged stored chat', () => {
  it('opens the table with the lines that can still be drawn', async () => {
    const roll = { type: 'roll', t: 2, sp: null, title: '1D6', parts: [{ label: 'Total', total: 3, dice: [{ f: 6, v: 3, kept: true }], nat: null, detail: '1d6 [3]' }] };
    const stored = [
      { type: 'msg', t: 1, sp: null, text: 'avant' },
      { ...roll, t: 3, parts: [null] },
      { ...roll, t: 4, parts: [{ ...roll.parts[0], dice: null }] },
      { type: 'msg', t: 5, sp: null, text: { toString: 1 } },
      roll,
      { type: 'msg', t: 6, sp: null, text: 'après' },
    ];
    const page = await openPage('/?local=1');
    await page.evaluate((chat) => localStorage.setItem('tb-chat-v1', chat), JSON.stringify(stored));
    await page.reload();
    await waitForBoard(page);
    expect(await page.locator('#feed [data-ct]').evaluateAll((els) => els.map((el) => (el as HTMLElement).dataset.ct))).toEqual(['1', '5', '2', '6']);
  });
});

describe('the speaker', () => {
  // No maps, so the entry framing is the 16 × 10 cells around the origin and a token's place is known.
  const TABLE = {
    ...initialTableState(),
    tokens: [{ id: 1, name: 'Aldric', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false }],
    nextId: 2,
    maps: [],
    walls: [],
    doors: [],
    sources: [],
    lights: false,
  };

  it('is the token selected on the board', async () => {
    const page = await openPage('/?local=1');
    // The view the first opening left is remembered: this table must open on its own framing.
    await page.addInitScript((table) => {
      localStorage.setItem('tb-state-v4', table);
      localStorage.removeItem('tb-view-local-sc1');
    }, JSON.stringify(TABLE));
    await page.reload();
    await waitForBoard(page);
    const box = await boardBox(page);
    const v = fitViewTransform(box, DEFAULT_FRAME, { l: box.l, r: box.r })!;
    expect(await page.locator('#speaker option').allTextContents()).toEqual(['Maître du jeu', 'Aldric']);
    expect(await page.inputValue('#speaker')).toBe('mj');
    await page.mouse.click(box.left + v.x + 32 * v.s, box.top + v.y + 32 * v.s);
    expect(await page.inputValue('#speaker')).toBe('1');
    await send(page, '/me dégaine');
    expect(await page.locator('#feed .emote').last().textContent()).toBe('AAldric dégaine');
  });
});

describe('the dice throw', () => {
  it('posts the card only once the dice have landed', async () => {
    const page = await openTable();
    // The opening chat of a first visit already holds a roll.
    const before = await page.locator('#feed .card.roll').count();
    await send(page, '/r 4d6kh3');
    await page.waitForTimeout(300);
    expect(await page.locator('#feed .card.roll').count()).toBe(before);
    await page.waitForFunction((n) => document.querySelectorAll('#feed .card.roll').length > n, before, { timeout: 3000 });
  });
});
