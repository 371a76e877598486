// Save files and versions as a user meets them: the settings' "Sauvegardes" section, a file
// taken out of one browser and put into another, and versions kept by our own server.
import { readFileSync } from 'node:fs';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { baseURL, newContext, pngFile, waitForBoard } from './fixture';
import { startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { round: number; tokens: { name: string }[]; maps: { key: string; name: string }[] };
  session: { role: string; currentCampaign: { id: string } | null };
}

const seamScript = () => Object.assign(window, { __tbTest: {} });

async function openLocal(context: BrowserContext): Promise<Page> {
  await context.addInitScript(seamScript);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(baseURL() + '/?local=1');
  await waitForBoard(page);
  return page;
}

/** The settings dialog's own opening is not this section's: the test shows the dialog itself. */
/** The campaign's table as its signed-in game master opens it from its address. */
async function openCampaign(context: BrowserContext, origin: string, campaign: string): Promise<Page> {
  await context.addInitScript(seamScript);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(`${origin}/?c=${campaign}`);
  await waitForBoard(page);
  return page;
}

async function openBackups(page: Page): Promise<void> {
  await page.evaluate(() => {
    document.getElementById('gmSet')!.hidden = false;
  });
  await page.click('[data-gs="sauvegardes"]');
  await page.waitForSelector('#bkList li');
}

const message = (page: Page) => page.locator('#bkMsg').textContent();

function storedTable(page: Page): Promise<Record<string, unknown>> {
  return page.evaluate(() => {
    const table = JSON.parse(localStorage.getItem('tb-state-v4')!);
    // The board view is each browser's own.
    for (const scene of table.scenes) delete scene.view;
    return table;
  });
}

function storedFile(page: Page, key: string): Promise<unknown> {
  return page.evaluate(
    (k) =>
      new Promise((resolve) => {
        const open = indexedDB.open('tessarine-box', 1);
        open.onsuccess = () => {
          const get = open.result.transaction('img').objectStore('img').get(k);
          get.onsuccess = () => resolve(get.result ?? null);
        };
      }),
    key,
  );
}

describe('a save file', () => {
  it('taken out of one browser and put into a fresh one gives the same table, with its map', async () => {
    const source = await openLocal(await newContext());
    await source.setInputFiles('#mapfile', { name: 'Port_du-Nord.png', mimeType: 'image/png', buffer: await pngFile(source, 128, 96, '#8a5') });
    await source.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.some((m) => m.name === 'Port du Nord'));
    const mapKey = await source.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.maps.find((m) => m.name === 'Port du Nord')!.key);
    await expect.poll(() => storedFile(source, mapKey)).toMatch(/^data:image\//);

    await openBackups(source);
    const [download] = await Promise.all([source.waitForEvent('download'), source.click('#bkExport')]);
    expect(download.suggestedFilename()).toMatch(/^partie-locale-\d{4}-\d{2}-\d{2}\.tessarine\.json$/);
    await expect.poll(() => message(source)).toMatch(/^Fichier téléchargé \(\d+,\d Mo\)\.$/);
    const path = await download.path();
    const file = JSON.parse(readFileSync(path, 'utf8'));
    expect(file).toMatchObject({ format: 'tessarine-box', version: 1, name: 'Partie locale' });
    expect(Object.keys(file.assets)).toContain(mapKey);
    expect(file).not.toHaveProperty('journal');

    const target = await openLocal(await newContext());
    await openBackups(target);
    await target.setInputFiles('#importFile', path);
    await expect.poll(() => target.locator('.bkpending p').first().textContent()).toBe('Remplacer la partie par « Partie locale » ?');
    await target.click('#bkImportYes');
    await expect.poll(() => message(target)).toBe('Sauvegarde « Partie locale » importée.');
    expect(await storedTable(target)).toEqual(await storedTable(source));
    expect(await storedFile(target, mapKey)).toBe(await storedFile(source, mapKey));
    await expect.poll(() => target.locator('#bkList li .bklabel').allTextContents()).toEqual(['Avant import']);
  });

  it('that is not a save is refused with the reason, and the table stays', async () => {
    const page = await openLocal(await newContext());
    await openBackups(page);
    await page.setInputFiles('#importFile', { name: 'autre.json', mimeType: 'application/json', buffer: Buffer.from('{"format":"tessarine-box","state":{}}') });
    await expect.poll(() => message(page)).toBe('Fichier illisible : ce fichier n’est pas une sauvegarde de Mirecrest');
    expect(await page.locator('#bkMsg').getAttribute('class')).toBe('err');
    expect(await page.locator('.bkpending').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.length)).toBe(5);
  });

  it('names shown from a file are text', async () => {
    const page = await openLocal(await newContext());
    await openBackups(page);
    const hostile = JSON.stringify({ format: 'orvande', name: '<img src=x onerror="window.__pwned=1">', exportedAt: '2026-12-14T20:05:00Z', state: { tokens: [] }, assets: {} });
    await page.setInputFiles('#importFile', { name: 'f.json', mimeType: 'application/json', buffer: Buffer.from(hostile) });
    await expect.poll(() => page.locator('.bkpending p').first().textContent()).toBe('Remplacer la partie par « <img src=x onerror="window.__pwned=1"> » ?');
    await page.click('#bkImportNo');
    expect(await page.locator('.bkpending').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
  });
});

describe('versions kept by our server', () => {
  let server: RealServer;

  beforeAll(async () => {
    server = await startRealServer();
  });

  afterAll(async () => {
    await server?.stop();
  });

  it('are made by hand, pruned at thirty, and restored on a second click', async () => {
    const gm = await server.newUser('Maîtresse');
    const campaign = await server.newCampaign(gm, 'Les Ombres d’Étéla');
    for (let i = 1; i <= 30; i++) {
      const { error } = await gm.client.from('campaign_backups').insert({ campaign, state: { tokens: [], round: 100 + i }, label: 'Automatique' });
      expect(error).toBeNull();
    }
    const page = await openCampaign(await server.contextAs(gm), server.url, campaign);
    await page.evaluate(() => {
      (window as unknown as { __tbTest: Seam }).__tbTest.state.round = 7;
    });
    await openBackups(page);
    expect(await page.locator('#backupBody .legend').first().textContent()).toContain('sons et journal.');
    await expect.poll(() => page.locator('#bkList li').count()).toBe(30);

    await page.click('#bkNow');
    await expect.poll(() => page.locator('#bkList li .bklabel').first().textContent()).toBe('Version manuelle');
    expect(await message(page)).toBe('Version créée.');
    const rows = await gm.client.from('campaign_backups').select('id,label,state').eq('campaign', campaign).order('id', { ascending: false });
    expect(rows.data).toHaveLength(30);
    expect(rows.data![0]).toMatchObject({ label: 'Version manuelle', state: { round: 7 } });
    expect(rows.data!.at(-1)!.state).toMatchObject({ round: 102 });

    await page.evaluate(() => {
      (window as unknown as { __tbTest: Seam }).__tbTest.state.round = 9;
    });
    // The confirmation lasts 3 s, which a loaded machine can spend between two clicks of the
    // driver: both are made in the page, as a user makes them, with what lies between checked.
    const between = await page.evaluate(() => {
      const button = () => document.querySelector<HTMLButtonElement>('#bkList li button')!;
      button().click();
      const armed = { text: button().textContent, round: (window as unknown as { __tbTest: Seam }).__tbTest.state.round };
      button().click();
      return armed;
    });
    expect(between).toEqual({ text: 'Confirmer ?', round: 9 });
    // A restore is a version of the table as it stands, a read and a reload of the list.
    await expect.poll(() => message(page), { timeout: 20_000 }).toMatch(/^Version du \d{1,2} [a-zéû]+ à \d{2}:\d{2} restaurée\.$/);
    expect(await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.round)).toBe(7);
    await expect.poll(() => page.locator('#bkList li .bklabel').first().textContent()).toBe('Avant restauration');
    const before = await gm.client.from('campaign_backups').select('state').eq('campaign', campaign).order('id', { ascending: false }).limit(1).single();
    expect(before.data!.state).toMatchObject({ round: 9 });

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bkExport')]);
    expect(download.suggestedFilename()).toMatch(/^les-ombres-d-etela-\d{4}-\d{2}-\d{2}\.tessarine\.json$/);
    expect(JSON.parse(readFileSync(await download.path(), 'utf8'))).toMatchObject({ name: 'Les Ombres d’Étéla', journal: [] });
  });
});
