// Group rolls, handouts and roll shortcuts at a local table. Dice are made predictable by queuing
// the page's random values; the queue falls back to real randomness once empty.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { CharacterSheet, Token } from '../model/token';
import { openPage, reloadWithTable } from './fixture';

let page: Page;

const tok = (over: Partial<Token>): Token => ({ id: 1, name: 'Aldric', color: '#2f5aa8', x: 2, y: 2, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...over });
const sheet = (dex: number) => ({ level: 1, stats: { for: 10, dex, con: 10, int: 10, sag: 10, cha: 10 }, saves: {}, skills: {} }) as unknown as CharacterSheet;

/** The next d20 rolls of the page give these values. */
function queueD20(values: number[]): Promise<void> {
  return page.evaluate((queued) => {
    const real = (window as unknown as { __realRandom?: () => number }).__realRandom ?? Math.random;
    Object.assign(window, { __realRandom: real });
    const queue = queued.map((v) => (v - 1) / 20 + 0.01);
    Math.random = () => queue.shift() ?? real();
  }, values);
}

const PARTY = [
  tok({ id: 1, name: 'Aldric', pj: true, sheet: sheet(10) }),
  tok({ id: 2, name: 'Brune', pj: true, sheet: sheet(10), x: 3 }),
  tok({ id: 3, name: 'Cael', pj: true, sheet: sheet(10), x: 4 }),
  tok({ id: 4, name: 'Caché', pj: true, hidden: true, x: 5 }),
  tok({ id: 5, name: 'À terre', pj: true, hp: 0, x: 6 }),
  tok({ id: 6, name: 'Gobelin', sheet: sheet(14), x: 7 }),
];

async function groupRoll(kind: string, who: string, secret = false): Promise<void> {
  if (await page.isHidden('#groupPop')) await page.click('#groupBtn');
  await page.selectOption('#grKind', kind);
  await page.check(`#grWho input[value="${who}"]`);
  await page.setChecked('#grSecret', secret);
  await page.click('#grGo');
}

const lastGroupCard = () =>
  page.evaluate(() => {
    const card = [...document.querySelectorAll('#feed .card.groll')].pop()!;
    return {
      priv: card.classList.contains('priv'),
      title: card.querySelector('h3')?.textContent,
      rows: [...card.querySelectorAll('.grows li')].map((li) => [li.querySelector('.gn')?.textContent, li.querySelector('b')?.textContent]),
    };
  });

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

describe('group rolls', () => {
  beforeAll(async () => {
    await reloadWithTable(page, { tokens: PARTY, nextId: 7, maps: null, walls: null, doors: null, sources: null });
  });

  it('ranks a Discrétion roll of the standing, shown player characters from the highest', async () => {
    await page.click('#formulaBtn');
    await page.click('#groupBtn');
    expect(await page.isHidden('#formPop')).toBe(true);
    expect(await page.getAttribute('#groupBtn', 'aria-pressed')).toBe('true');
    await queueD20([7, 18, 12]);
    await groupRoll('skill:discretion', 'pj');
    await page.waitForSelector('#feed .card.groll');
    expect(await lastGroupCard()).toEqual({
      priv: false,
      title: 'Discrétion',
      rows: [
        ['Brune', '18'],
        ['Cael', '12'],
        ['Aldric', '7'],
      ],
    });
    expect(await page.isHidden('#groupPop')).toBe(true);
    expect(await page.getAttribute('#groupBtn', 'aria-pressed')).toBe('false');
  });

  it('posts a secret roll as an ordinary card offline, and names nobody when nobody matches', async () => {
    await queueD20([5]);
    await groupRoll('check:dex', 'npc', true);
    await page.waitForFunction(() => document.querySelectorAll('#feed .card.groll').length === 2);
    expect(await lastGroupCard()).toEqual({ priv: false, title: 'Test de Dextérité', rows: [['Gobelin', '7']] });
    await page.evaluate(() => {
      for (const t of (window as unknown as { __tbTest: { state: { tokens: { hidden: boolean }[] } } }).__tbTest.state.tokens) t.hidden = true;
    });
    await groupRoll('check:dex', 'all');
    await page.waitForFunction(() => document.querySelector('#toast')?.textContent === 'Personne ne correspond sur la carte');
    expect(await page.locator('#feed .card.groll').count()).toBe(2);
  });

  it('fills the waiting initiative order and starts the first round', async () => {
    await reloadWithTable(page, {
      tokens: PARTY,
      nextId: 7,
      maps: null,
      walls: null,
      doors: null,
      sources: null,
      order: [1, 2, 3, 6].map((id) => ({ id, v: null })),
      turn: -1,
      round: 0,
    });
    await queueD20([4, 9, 15, 11]);
    await groupRoll('init:', 'all');
    await page.waitForSelector('#feed .card.groll');
    expect((await lastGroupCard()).rows).toEqual([
      ['Cael', '15'],
      ['Gobelin', '13'],
      ['Brune', '9'],
      ['Aldric', '4'],
    ]);
    const order = await page.evaluate(() => {
      const s = (window as unknown as { __tbTest: { state: { order: { id: number; v: number }[]; round: number } } }).__tbTest.state;
      return { values: s.order.map((e) => [e.id, e.v]), round: s.round };
    });
    expect(order.values).toEqual([
      [3, 15],
      [6, 13],
      [2, 9],
      [1, 4],
    ]);
    expect(order.round).toBe(1);
  });
});

/** Picks a generated picture of w × h in the handout picker, as a PNG named `name`. */
function showPicture(w: number, h: number, name: string): Promise<void> {
  return page.evaluate(
    async ([w, h, name]) => {
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = '#a33';
      ctx.fillRect(0, 0, w, h);
      const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), 'image/png'));
      const files = new DataTransfer();
      files.items.add(new File([blob], name, { type: 'image/png' }));
      const input = document.querySelector<HTMLInputElement>('#showFile')!;
      input.files = files.files;
      input.dispatchEvent(new Event('change'));
    },
    [w, h, name] as const,
  );
}

const viewerPicture = () =>
  page.evaluate(() => {
    const img = document.querySelector<HTMLImageElement>('#hoImg')!;
    return { w: img.naturalWidth, h: img.naturalHeight, title: document.querySelector('#hoTitle')?.textContent, by: document.querySelector('#hoBy')?.textContent };
  });

describe('handouts', () => {
  beforeAll(async () => {
    await reloadWithTable(page, { tokens: [], maps: null, walls: null, doors: null, sources: null });
  });

  it('stores a large picture downscaled and opens it for the table', async () => {
    await showPicture(4000, 2000, 'carte_du-donjon final.png');
    await page.waitForSelector('#handout:not([hidden])');
    await page.waitForFunction(() => document.querySelector<HTMLImageElement>('#hoImg')!.naturalWidth > 0);
    expect(await viewerPicture()).toEqual({ w: 1600, h: 800, title: 'carte du donjon final', by: 'Le maître du jeu montre à la table' });
    await page.keyboard.press('Escape');
    expect(await page.isHidden('#handout')).toBe(true);
    expect(await page.getAttribute('#hoImg', 'src')).toBeNull();
  });

  it('keeps a smaller picture as it is, and reopens it from its thumbnail', async () => {
    await showPicture(1200, 900, 'plan.png');
    await page.waitForSelector('#handout:not([hidden])');
    await page.click('#hoClose');
    await page.waitForFunction(() => (document.querySelectorAll<HTMLImageElement>('#feed .hthumb img')[1]?.naturalWidth ?? 0) > 0);
    await page.locator('#feed .hthumb').nth(1).click();
    await page.waitForSelector('#handout:not([hidden])');
    await page.waitForFunction(() => document.querySelector<HTMLImageElement>('#hoImg')!.naturalWidth > 0);
    expect(await viewerPicture()).toMatchObject({ w: 1200, h: 900, title: 'plan' });
    await page.click('#handout', { position: { x: 5, y: 5 } });
    expect(await page.isHidden('#handout')).toBe(true);
  });

  it('refuses a file that is no picture and posts nothing', async () => {
    const cards = await page.locator('#feed .hcard').count();
    await page.evaluate(() => {
      const files = new DataTransfer();
      files.items.add(new File(['pas une image'], 'notes.png', { type: 'image/png' }));
      const input = document.querySelector<HTMLInputElement>('#showFile')!;
      input.files = files.files;
      input.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => document.querySelector('#toast')?.textContent === 'Image illisible');
    expect(await page.locator('#feed .hcard').count()).toBe(cards);
  });

  it('shows a thumbnail whose picture is gone as missing', async () => {
    await reloadWithTable(page, { tokens: [], maps: null, walls: null, doors: null, sources: null }, [
      { type: 'img', t: 1, key: 'showperdu', title: 'Perdu', sp: null },
      { type: 'img', t: 2, key: '../x', title: 'Forgé', sp: null },
    ]);
    await page.waitForFunction(() => document.querySelectorAll('#feed .hthumb.missing').length === 2);
    await page.locator('#feed .hthumb').first().click();
    expect(await page.isHidden('#handout')).toBe(true);
  });
});

describe('roll shortcuts', () => {
  beforeAll(async () => {
    await reloadWithTable(page, { tokens: [tok({ id: 1, name: 'Aldric', pj: true, sheet: sheet(16) })], nextId: 2, maps: null, walls: null, doors: null, sources: null });
  });

  it('saves a shortcut with Enter and rolls it as one card of two parts', async () => {
    await page.selectOption('#speaker', '1');
    expect(await page.getAttribute('#macroAdd', 'title')).toBe('Créer un raccourci pour Aldric');
    await page.click('#macroAdd');
    expect(await page.textContent('#mTitle')).toBe('Nouveau raccourci · Aldric');
    expect(await page.isHidden('#mDel')).toBe(true);
    await page.waitForFunction(() => document.activeElement?.id === 'mName');
    await page.fill('#mName', 'Attaque sournoise');
    await page.fill('#mF', 'Attaque: 1d20+DEX ; Dégâts: 1d6+DEX');
    await page.press('#mF', 'Enter');
    expect(await page.isHidden('#macroPop')).toBe(true);
    expect(await page.textContent('#toast')).toBe('Raccourci enregistré');
    const button = page.locator('#macroBar .mbtn');
    expect(await button.textContent()).toBe('Attaque sournoise');
    expect(await button.getAttribute('title')).toBe('Attaque: 1d20+DEX ; Dégâts: 1d6+DEX · clic droit pour modifier');

    await queueD20([12]);
    await button.click();
    await page.waitForSelector('#feed .card.roll');
    const card = await page.evaluate(() => {
      const el = [...document.querySelectorAll('#feed .card.roll')].pop()!;
      return { title: el.querySelector('h3')?.textContent, name: el.querySelector('.nm')?.textContent, labels: [...el.querySelectorAll('.lbl')].map((l) => l.textContent), first: el.querySelector('.tot')?.textContent };
    });
    expect(card).toEqual({ title: 'Attaque sournoise', name: 'Aldric', labels: ['Attaque', 'Dégâts'], first: '15' });
  });

  it('edits on a right click and deletes', async () => {
    await page.click('#macroBar .mbtn', { button: 'right' });
    expect(await page.textContent('#mTitle')).toBe('Modifier le raccourci · Aldric');
    expect(await page.inputValue('#mName')).toBe('Attaque sournoise');
    await page.click('#mDel');
    expect(await page.isHidden('#macroPop')).toBe(true);
    expect(await page.locator('#macroBar .mbtn').count()).toBe(0);
    const stored = await page.evaluate(() => (window as unknown as { __tbTest: { state: { tokens: { sheet: { macros: unknown[] } }[] } } }).__tbTest.state.tokens[0].sheet.macros);
    expect(stored).toEqual([]);
  });

  it('keeps the editor open on an empty formula, and Escape closes it', async () => {
    await page.selectOption('#speaker', 'mj');
    expect(await page.getAttribute('#macroAdd', 'title')).toBe('Créer un raccourci (MJ)');
    await page.click('#macroAdd');
    expect(await page.textContent('#mTitle')).toBe('Nouveau raccourci · MJ');
    await page.click('#mSave');
    expect(await page.textContent('#toast')).toBe('Écris une formule');
    expect(await page.isVisible('#macroPop')).toBe(true);
    await page.press('#mName', 'Escape');
    expect(await page.isHidden('#macroPop')).toBe(true);
  });
});
