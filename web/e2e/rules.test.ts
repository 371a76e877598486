// The rules section of the settings and the custom sheet on the local table. The settings dialog
// is opened here by hand on its rules section; the test seam hands over the table and routines.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { readFile } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import type { RulesSystem } from '../model/campaign';
import type { Token } from '../model/token';
import { openPage, reloadWithTable } from './fixture';

interface Seam {
  state: Record<string, unknown> & { tokens: Token[]; roster: Token[]; system?: RulesSystem | null; srd?: boolean };
  routines: { setPanelMode(mode: string): void; renderSetPanel(): void; openSheet(id: number): void };
}

let page: Page;

const seamOf = (p: Page) => <T>(read: (s: Seam) => T): Promise<T> => p.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;
let seam: ReturnType<typeof seamOf>;

const tok = (over: Partial<Token>): Token => ({ id: 1, name: 'Aldric', color: '#2f5aa8', x: 2, y: 2, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...over });
const dndSheet = { cls: 'Guerrier', level: 3, race: 'Humain', ac: 16, speed: 9, stats: { for: 16, dex: 12, con: 14, int: 10, sag: 12, cha: 10 }, attacks: [], coins: {} };

async function openRulesSection(p: Page): Promise<void> {
  await p.evaluate(() => {
    const s = (window as unknown as { __tbTest: Seam }).__tbTest;
    document.querySelector<HTMLElement>('#gmSet')!.hidden = false;
    document.querySelector<HTMLElement>('#setPanel')!.hidden = false;
    s.routines.setPanelMode('regles');
    s.routines.renderSetPanel();
  });
}

async function openSheet(id: number): Promise<void> {
  await page.evaluate((id) => (window as unknown as { __tbTest: Seam }).__tbTest.routines.openSheet(id), id);
  await page.waitForSelector('#sheetWin:not([hidden]) #sheetBody .sright');
}

const toastText = (p: Page) => p.textContent('#toast');

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
  seam = seamOf(page);
});

beforeEach(async () => {
  await reloadWithTable(page, { tokens: [tok({ sheet: dndSheet as never })], roster: [tok({ id: 2, name: 'Mira', x: 0, y: 0 })], order: [], turn: -1, nextId: 3 });
  await openRulesSection(page);
});

describe('rules section and custom sheets', () => {
  it('switching to Personnalisé gives the sheets "Mon système", and a click on PHY rolls its test', async () => {
    await page.click('#setBody [data-sys="custom"]');
    expect(await toastText(page)).toBe('Système personnalisé');
    expect(await page.getAttribute('#setBody [data-sys="custom"]', 'aria-pressed')).toBe('true');
    await openSheet(1);
    expect(await page.textContent('#sheetBody [data-d="sub"]')).toBe('Mon système');
    await page.evaluate(() => (document.querySelector<HTMLElement>('#gmSet')!.hidden = true));
    await page.fill('#sheetBody [data-p="sheet.stats.phy"]', '3');
    await page.waitForFunction(() => document.querySelector('#sheetBody [data-d="cs-phy"]')?.textContent === '+3');
    await page.click('#sheetBody [data-roll="cstat:phy"]');
    await page.waitForFunction(() => /Test de Physique/.test(document.querySelector('#feed')?.textContent ?? ''));
    expect(await page.evaluate(() => document.querySelector('#feed .msg:last-child, #feed > :last-child')?.textContent)).toMatch(/1d20 \[\d+\] \+ 3/);
  });

  it('"+ Jauge" shows on the open sheet at once, full, and its label takes the focus', async () => {
    await page.click('#setBody [data-sys="custom"]');
    await openSheet(1);
    expect(await page.locator('#sheetBody .cgauge').count()).toBe(1);
    await page.click('#setBody [data-sadd="res"]');
    await page.waitForFunction(() => document.querySelectorAll('#sheetBody .cgauge').length === 2);
    const key = await seam((s) => s.state.system!.res!.at(-1)!.key);
    expect(await page.inputValue(`#sheetBody [data-p="sheet.res.${key}.v"]`)).toBe('5');
    const gauges = await page.evaluate((key) => {
      const s = (window as unknown as { __tbTest: Seam }).__tbTest;
      return [...s.state.tokens, ...s.state.roster].map((t) => (t.sheet as unknown as { res: Record<string, unknown> }).res[key]);
    }, key);
    expect(gauges).toEqual([
      { v: 5, max: 5 },
      { v: 5, max: 5 },
    ]);
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.sp)).toBe('res.2.label');
  });

  it('typing a label keeps the focus while every sheet follows', async () => {
    await page.click('#setBody [data-sys="custom"]');
    await openSheet(1);
    await page.click('#setBody [data-sp="stats.0.label"]', { clickCount: 3 });
    await page.keyboard.type('Force brute');
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.sp)).toBe('stats.0.label');
    expect(await seam((s) => s.state.system!.stats![0].label)).toBe('Force brute');
    expect(await page.textContent('#sheetBody .cstat .cl')).toBe('Force brute');
    await page.click('#setBody [data-sp="stats.0.abbr"]', { clickCount: 3 });
    await page.keyboard.type('fo r1é');
    expect(await page.inputValue('#setBody [data-sp="stats.0.abbr"]')).toBe('FORÉ');
  });

  it('back to D&D gives every sheet back its values', async () => {
    const before = await seam((s) => JSON.stringify(s.state.tokens[0].sheet));
    await page.click('#setBody [data-sys="custom"]');
    await openSheet(1);
    await page.fill('#sheetBody [data-p="sheet.stats.phy"]', '4');
    await page.click('#setBody [data-sys="dnd"]');
    expect(await toastText(page)).toBe('Système D&D 5e');
    expect(await seam((s) => JSON.stringify(s.state.tokens[0].sheet))).toBe(before);
    await page.waitForSelector('#sheetBody [data-d="m-for"]');
    expect(await page.textContent('#sheetBody [data-d="m-for"]')).toBe('+3');
    await page.click('#setBody [data-sys="custom"]');
    expect(await seam((s) => (s.state.tokens[0].sheet as unknown as { stats: Record<string, number> }).stats.phy)).toBe(4);
  });

  it('the full-bestiary box sets the table’s choice with its toast', async () => {
    expect(await page.isChecked('#srdToggle')).toBe(true);
    await page.uncheck('#srdToggle');
    expect(await seam((s) => s.state.srd)).toBe(false);
    expect(await toastText(page)).toBe('Bestiaire essentiel');
    await page.check('#srdToggle');
    expect(await seam((s) => s.state.srd)).toBe(true);
    expect(await toastText(page)).toBe('Bestiaire complet activé');
  });

  it('a template exported is imported whole in another browser', async () => {
    await page.click('#setBody [data-sys="custom"]');
    await page.click('#setBody [data-sadd="stats"]');
    // The new row's label is selected: typing replaces it.
    await page.keyboard.type('Ruse');
    await page.selectOption('#setBody [data-sp="mode"]', 'under');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#setBody [data-sexport]')]);
    expect(download.suggestedFilename()).toBe('mon-systeme.systeme.json');
    const path = await download.path();
    const exported = JSON.parse(await readFile(path, 'utf8'));
    expect(exported).toMatchObject({ format: 'tessarine-box-systeme', version: 1 });
    expect(exported.system).toEqual(await seam((s) => s.state.system));

    const other = await openPage('/?local=1', { reducedMotion: 'reduce' });
    await other.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    await reloadWithTable(other, null);
    await openRulesSection(other);
    await other.click('#setBody [data-sys="custom"]');
    await other.setInputFiles('#sysImport', path);
    await other.waitForFunction(() => /^Modèle importé : /.test(document.querySelector('#toast')?.textContent ?? ''));
    expect(await seamOf(other)((s) => s.state.system)).toEqual(exported.system);
    expect(await other.inputValue('#setBody [data-sp="stats.4.label"]')).toBe('Ruse');
  });

  it('a file that is not a template changes nothing', async () => {
    await page.click('#setBody [data-sys="custom"]');
    const before = await seam((s) => s.state.system);
    await page.setInputFiles('#sysImport', { name: 'partie.tessarine.json', mimeType: 'application/json', buffer: Buffer.from('{"format":"tessarine-box","state":{}}') });
    await page.waitForFunction(() => /^Modèle illisible : /.test(document.querySelector('#toast')?.textContent ?? ''));
    expect(await toastText(page)).toBe('Modèle illisible : ce fichier n’est pas un modèle de Tessarine Box');
    expect(await seam((s) => s.state.system)).toEqual(before);
  });
});
