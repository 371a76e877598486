// The party, the camera and the ambience between a game master and a player on our own server,
// each in a browser context of his own, driven through the page as they would.
import { readFileSync } from 'node:fs';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { nextFrames, tokenCentre, silentWav } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

const CELL = 64;
const CHARACTER = 11;

interface SeamToken {
  id: number;
  x: number;
  y: number;
  size?: number;
}

interface Seam {
  state: {
    tokens: SeamToken[];
    roster?: SeamToken[];
    order: { id: number; v: number | null }[];
    camLock?: unknown;
    volume?: number;
    sound?: { loops: Record<string, number>; tracks: { id: string; playing?: boolean }[] };
  };
  ui: { view: { x: number; y: number; s: number } };
  routines: { doSave(): void };
  sound: { loops: Record<string, unknown>; els: Record<string, HTMLAudioElement>; master: GainNode | null; on: boolean };
}

type SeamWindow = { __tbTest: Seam };

/** Reads the page's test seam through a function written out in the page. */
const seam = <T,>(page: Page, read: (s: Seam) => T): Promise<T> => page.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;


/** The world point at the middle of the board as the page shows it. */
function worldAtBoardMiddle(page: Page): Promise<{ x: number; y: number }> {
  return page.evaluate(() => {
    const v = (window as unknown as SeamWindow).__tbTest.ui.view;
    const r = document.querySelector('#cv')!.getBoundingClientRect();
    return { x: (r.width / 2 - v.x) / v.s, y: (r.height / 2 - v.y) / v.s };
  });
}


describe('a table played online', () => {
  let server: RealServer;
  let gm: User;
  let player: User;
  let gmPage: Page;
  let playerPage: Page;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    server = await startRealServer();
    [gm, player] = await Promise.all([server.newUser('Maud'), server.newUser('Sélène')]);
    const campaign = await server.newCampaign(gm, 'La Crypte');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });

    contexts.push(await server.contextAs(gm), await server.contextAs(player));
    gmPage = await openTablePage(contexts[0], `${server.url}/?c=${campaign}`);
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmPage.evaluate(
      ([owner, id]) => {
        const s = (window as unknown as SeamWindow).__tbTest;
        const sheet = { kind: 'dnd', stats: { str: 10, dex: 14, con: 12, int: 10, wis: 12, cha: 10 } };
        s.state.roster = [{ id, name: 'Sélène', owner, pj: true, color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 9, max: 9, init: 2, vision: 6, sheet } as unknown as SeamToken];
        s.routines.doSave();
      },
      [player.id, CHARACTER] as const,
    );
    playerPage = await openTablePage(contexts[1], `${server.url}/?c=${campaign}`);
  });

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  it('lets a player put his character on the table, roll its initiative from his sheet and put it back in his reserve', async () => {
    const gmHas = () => gmPage.evaluate((id) => (window as unknown as SeamWindow).__tbTest.state.tokens.some((t) => t.id === id), CHARACTER);
    // A player's side column opens on his sheet; his reserve is on the Groupe tab.
    await playerPage.click('#side [data-tab="group"]');
    await playerPage.locator(`[data-place="${CHARACTER}"]`).click({ timeout: 15_000 });
    await expect.poll(gmHas, { timeout: 10_000 }).toBe(true);
    await expect.poll(() => seam(playerPage, (s) => s.state.tokens.map((t) => t.id)), { timeout: 10_000 }).toContain(CHARACTER);

    await gmPage.click('#modeCombat');
    await expect.poll(() => seam(playerPage, (s) => s.state.order.length), { timeout: 10_000 }).toBeGreaterThan(0);
    const at = await tokenCentre(playerPage, CHARACTER);
    await playerPage.mouse.dblclick(at.x, at.y);
    await playerPage.locator('#sheetWin [data-roll="init:"]').click();
    const gmEntry = () => gmPage.evaluate((id) => (window as unknown as SeamWindow).__tbTest.state.order.find((e) => e.id === id)?.v ?? null, CHARACTER);
    await expect.poll(gmEntry, { timeout: 15_000 }).not.toBeNull();
    const rolled = (await gmEntry()) as number;
    // 1d20 with DEX 14.
    expect(rolled).toBeGreaterThanOrEqual(3);
    expect(rolled).toBeLessThanOrEqual(22);
    await expect.poll(() => seam(playerPage, (s) => s.state.order.find((e) => e.id === 11)?.v ?? null), { timeout: 10_000 }).toBe(rolled);

    await playerPage.click('#swClose');
    const again = await tokenCentre(playerPage, CHARACTER);
    await playerPage.mouse.click(again.x, again.y, { button: 'right' });
    await playerPage.locator('#tokMenu [data-tm="stow"]').click();
    await expect.poll(gmHas, { timeout: 10_000 }).toBe(false);
    const gmSide = await gmPage.evaluate((id) => {
      const { state } = (window as unknown as SeamWindow).__tbTest;
      return { reserve: (state.roster ?? []).some((t) => t.id === id), ordered: state.order.some((e) => e.id === id) };
    }, CHARACTER);
    expect(gmSide).toEqual({ reserve: true, ordered: false });
    await expect(playerPage.locator(`[data-place="${CHARACTER}"]`).waitFor({ timeout: 10_000 })).resolves.toBeUndefined();
  });

  it('moves a player’s view to the game master’s locked view and holds it there, and a Shift ping recentres him once free', async () => {
    // The game master looks somewhere the player does not.
    await gmPage.evaluate(() => Object.assign((window as unknown as SeamWindow).__tbTest.ui.view, { x: -900, y: -500, s: 1 }));
    await gmPage.click('#camBtn');
    await gmPage.click('#camBody [data-camlock="1"]');
    await expect.poll(() => playerPage.evaluate(() => document.body.classList.contains('cine')), { timeout: 10_000 }).toBe(true);
    const locked = (await seam(gmPage, (s) => s.state.camLock)) as { x: number; y: number };
    // The flight ends on the locked point, at the middle of the player's free board.
    await expect
      .poll(async () => {
        const middle = await worldAtBoardMiddle(playerPage);
        return Math.hypot(middle.x - locked.x, middle.y - locked.y) < 2 * CELL;
      }, { timeout: 10_000 })
      .toBe(true);

    // Once the flight has landed, the view stays where the lock holds it.
    let held = await seam(playerPage, (s) => ({ ...s.ui.view }));
    await expect
      .poll(async () => {
        const before = held;
        await playerPage.waitForTimeout(300);
        held = await seam(playerPage, (s) => ({ ...s.ui.view }));
        return JSON.stringify(held) === JSON.stringify(before);
      }, { timeout: 10_000 })
      .toBe(true);
    const box = (await playerPage.locator('#cv').boundingBox())!;
    await playerPage.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await playerPage.mouse.down({ button: 'middle' });
    await playerPage.mouse.move(box.x + box.width / 2 + 200, box.y + box.height / 2 + 120, { steps: 8 });
    await playerPage.mouse.up({ button: 'middle' });
    expect(await seam(playerPage, (s) => ({ ...s.ui.view }))).toEqual(held);
    // Nor does the re-centre button move it.
    await playerPage.click('#centerBtn');
    await nextFrames(playerPage);
    expect(await seam(playerPage, (s) => ({ ...s.ui.view }))).toEqual(held);

    await gmPage.click('#camBody [data-camlock="0"]');
    await expect.poll(() => playerPage.evaluate(() => document.body.classList.contains('cine')), { timeout: 10_000 }).toBe(false);
    // A Shift double-click on an empty spot of the game master's board: a ping that turns every view.
    const gmBox = (await gmPage.locator('#cv').boundingBox())!;
    // Below the camera panel, which stays open.
    const spot = { x: gmBox.x + gmBox.width / 2 + 150, y: gmBox.y + gmBox.height / 2 + 150 };
    const pinged = await gmPage.evaluate(
      ([px, py]) => {
        const v = (window as unknown as SeamWindow).__tbTest.ui.view;
        const r = document.querySelector('#cv')!.getBoundingClientRect();
        return { x: (px - r.left - v.x) / v.s, y: (py - r.top - v.y) / v.s };
      },
      [spot.x, spot.y] as const,
    );
    await gmPage.keyboard.down('Shift');
    await gmPage.mouse.dblclick(spot.x, spot.y);
    await gmPage.keyboard.up('Shift');
    await expect
      .poll(async () => {
        const middle = await worldAtBoardMiddle(playerPage);
        return Math.hypot(middle.x - pinged.x, middle.y - pinged.y) < 2 * CELL;
      }, { timeout: 10_000 })
      .toBe(true);
  });

  it('plays a player with sound on the game master’s loops and tracks, at his own volume', async () => {
    await playerPage.click('#soundBtn');
    await playerPage.click('#ambBody [data-act="on"]');
    await playerPage.locator('#ambBody [data-vol="master"]').fill('30');
    await expect.poll(() => seam(playerPage, (s) => s.state.volume)).toBe(0.3);

    await gmPage.click('#soundBtn');
    await gmPage.click('#ambBody [data-act="on"]');
    await gmPage.locator('#ambBody [data-vol="master"]').fill('90');
    const playerLoops = () => seam(playerPage, (s) => Object.keys(s.sound.loops).sort());
    await gmPage.click('#ambBody [data-loop="wind"]');
    await expect.poll(playerLoops, { timeout: 10_000 }).toContain('wind');
    await gmPage.click('#ambBody [data-loop="wind"]');
    // A loop turned off fades before it is let go.
    await expect.poll(playerLoops, { timeout: 10_000 }).not.toContain('wind');

    await gmPage.setInputFiles('#soundfile', { name: 'Taverne.wav', mimeType: 'audio/wav', buffer: silentWav(8000) });
    await gmPage.locator('#ambBody .trk').waitFor();
    await gmPage.click('#ambBody [data-tplay]');
    const track = (await seam(gmPage, (s) => s.state.sound?.tracks[0]?.id)) as string;
    const playerPlays = () => playerPage.evaluate((id) => {
      const el = (window as unknown as SeamWindow).__tbTest.sound.els[id];
      return el ? !el.paused : null;
    }, track);
    await expect.poll(playerPlays, { timeout: 15_000 }).toBe(true);
    await gmPage.click('#ambBody [data-tplay]');
    await expect.poll(playerPlays, { timeout: 10_000 }).toBe(false);

    // The game master's own volume never reaches the player's.
    expect(await seam(playerPage, (s) => [s.state.volume, s.sound.master?.gain.value])).toEqual([0.3, expect.closeTo(0.3, 5)]);
  });

  it('opens a picture the game master shows for the player, from our server, and its thumbnail opens it again', async () => {
    await gmPage.setInputFiles('#showFile', { name: 'plan_de-la crypte.png', mimeType: 'image/png', buffer: readFileSync('web/public/logo-192.png') });
    await playerPage.waitForSelector('#handout:not([hidden])', { timeout: 15_000 });
    await playerPage.waitForFunction(() => document.querySelector<HTMLImageElement>('#hoImg')!.naturalWidth > 0);
    const shown = await playerPage.evaluate(() => ({
      src: document.querySelector<HTMLImageElement>('#hoImg')!.src,
      title: document.querySelector('#hoTitle')?.textContent,
      by: document.querySelector('#hoBy')?.textContent,
    }));
    expect(shown.src.startsWith(`${server.url}/storage/v1/object/public/`)).toBe(true);
    expect([shown.title, shown.by]).toEqual(['plan de la crypte', 'Le maître du jeu montre à la table']);
    await playerPage.click('#hoClose');
    expect(await playerPage.isHidden('#handout')).toBe(true);
    await playerPage.locator('#feed .hthumb').last().click();
    await playerPage.waitForSelector('#handout:not([hidden])');
  });

  it('keeps a critical sound the game master imports in the campaign’s bucket, where the player’s page reads it', async () => {
    await gmPage.setInputFiles('#critFile', { name: 'Victoire.wav', mimeType: 'audio/wav', buffer: silentWav(8000) });
    const gmSource = () => seam(gmPage, (s) => (s.state as { critSnd?: { crit?: { src?: string } } }).critSnd?.crit?.src ?? '');
    await expect.poll(gmSource, { timeout: 10_000 }).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/storage\/v1\/object\/public\//);
    const src = await gmSource();
    await expect.poll(() => seam(playerPage, (s) => (s.state as { critSnd?: { crit?: { src?: string } } }).critSnd?.crit?.src ?? ''), { timeout: 10_000 }).toBe(src);
    expect(await playerPage.evaluate(async (address) => (await fetch(address)).status, src)).toBe(200);
  });
});
