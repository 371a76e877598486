// Players' writes on our own server: a game master and two players in separate browsers. Aldric
// owns token 101, Brune owns token 102; the game master placed both.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { User } from '../../server/conformance/clients';
import { waitForBoard } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface SeamToken {
  id: number;
  x: number;
  y: number;
  hp: number;
  size: number;
  sheet?: { notes?: string };
}

interface Seam {
  state: { tokens: SeamToken[]; order: { id: number; v: number | null }[]; doors?: { id: string; open: boolean }[] };
  ui: { view: { x: number; y: number; s: number } };
  routines: { doSave(): void; broadcast(event: string, payload: unknown): void };
}

const CELL = 64;
const ALDRIC = 101;
const BRUNE = 102;

let server: RealServer;
let gm: User;
let aldric: User;
let brune: User;
let campaign: string;
let gmPage: Page;
let aldricPage: Page;
let brunePage: Page;

/** The campaign's table, its guide already seen: the guide's dialog would take the players' drags. */
const openTable = async (user: User): Promise<Page> => openTablePage(await server.contextAs(user), `${server.url}/?c=${campaign}`);

/** A token as this page's table holds it now. */
function tokenOn(page: Page, id: number): Promise<SeamToken | undefined> {
  return page.evaluate((id) => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.find((t) => t.id === id), id);
}

async function pendingRows(): Promise<{ token_id: number; data: Record<string, unknown> }[]> {
  const { data, error } = await gm.client.from('player_tokens').select('token_id,data').eq('campaign', campaign);
  if (error) throw new Error(error.message);
  return data as { token_id: number; data: Record<string, unknown> }[];
}

/** The player changes his token through the page's one save, as a sheet field does. */
async function editOwnToken(page: Page, id: number, hp: number, notes: string): Promise<void> {
  await page.evaluate(
    ([id, hp, notes]) => {
      const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
      const token = state.tokens.find((t) => t.id === id)!;
      token.hp = hp;
      token.sheet = { ...token.sheet, notes };
      routines.doSave();
    },
    [id, hp, notes] as const,
  );
}

/** Frames the token in the middle of the board and gives its screen centre. */
async function centreOn(page: Page, id: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([id, cell]) => {
      const { state, ui } = (window as unknown as { __tbTest: Seam }).__tbTest;
      const token = state.tokens.find((t) => t.id === id)!;
      const rect = document.querySelector('#cv')!.getBoundingClientRect();
      const mid = { x: rect.width / 2, y: rect.height / 2 };
      ui.view = { x: mid.x - (token.x + token.size / 2) * cell, y: mid.y - (token.y + token.size / 2) * cell, s: 1 };
      return { x: rect.left + mid.x, y: rect.top + mid.y };
    },
    [id, CELL] as const,
  );
}

describe('players’ writes on the real server', () => {
  beforeAll(async () => {
    server = await startRealServer();
    [gm, aldric, brune] = await Promise.all([server.newUser('Maîtresse'), server.newUser('Aldric'), server.newUser('Brune')]);
    campaign = await server.newCampaign(gm, 'La Marche');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    for (const player of [aldric, brune]) {
      const joined = await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite.toUpperCase() });
      if (joined.error) throw new Error(joined.error.message);
    }
    gmPage = await openTable(gm);
    await gmPage.evaluate(
      ([owners, ids]) => {
        const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
        ids.forEach((id, n) => {
          const token = { id, name: n ? 'Brune' : 'Aldric', color: '#3366aa', x: 3 + n * 4, y: 3, size: 1, hp: 12, max: 12, init: 1, vision: 0, hidden: false, pj: true, owner: owners[n] };
          state.tokens.push(token as never);
        });
        routines.doSave();
      },
      [[aldric.id, brune.id], [ALDRIC, BRUNE]] as const,
    );
    [aldricPage, brunePage] = await Promise.all([openTable(aldric), openTable(brune)]);
    for (const page of [aldricPage, brunePage]) {
      await page.waitForFunction((id) => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.some((t) => t.id === id), ALDRIC);
    }
  });

  afterAll(async () => {
    await server?.stop();
  });

  it('shows a drag on the others while it lasts, and the token stays where it was dropped', async () => {
    const from = await centreOn(aldricPage, ALDRIC);
    await aldricPage.mouse.move(from.x, from.y);
    await aldricPage.mouse.down();
    await aldricPage.mouse.move(from.x + 3 * CELL, from.y, { steps: 8 });
    for (const page of [gmPage, brunePage]) await expect.poll(async () => (await tokenOn(page, ALDRIC))?.x, { timeout: 5_000 }).toBe(6);
    await aldricPage.mouse.up();
    // The drop's save goes to the game master, who publishes it back to everyone.
    await gmPage.waitForTimeout(1500);
    for (const page of [gmPage, aldricPage, brunePage]) expect((await tokenOn(page, ALDRIC))?.x).toBe(6);
  });

  it('brings a player’s sheet edit to the game master, whose reload keeps it', async () => {
    await editOwnToken(aldricPage, ALDRIC, 7, 'Carte du col');
    await expect.poll(async () => (await tokenOn(gmPage, ALDRIC))?.hp, { timeout: 5_000 }).toBe(7);
    // Merged from "mine" already: the row that follows is deleted unapplied.
    await expect.poll(pendingRows, { timeout: 10_000 }).toEqual([]);
    await expect.poll(() => gmPage.locator('#syncState').textContent(), { timeout: 10_000 }).toBe('Partie enregistrée');
    await gmPage.reload();
    await waitForBoard(gmPage);
    expect(await tokenOn(gmPage, ALDRIC)).toMatchObject({ hp: 7, x: 6, sheet: { notes: 'Carte du col' } });
  });

  it('keeps a player’s edits made while the game master is away, and applies them when he comes back', async () => {
    await gmPage.close();
    await expect.poll(() => aldricPage.locator('#gmAway').isVisible(), { timeout: 10_000 }).toBe(true);
    await editOwnToken(aldricPage, ALDRIC, 4, 'Écrit seul');
    // The row holds what he changed, field by field, never a position.
    const edit = (p: string[], v: unknown) => expect.objectContaining({ p, v });
    await expect.poll(pendingRows, { timeout: 10_000 }).toEqual([
      expect.objectContaining({ token_id: ALDRIC, data: { set: expect.arrayContaining([edit(['hp'], 4), edit(['sheet', 'notes'], 'Écrit seul')]) } }),
    ]);
    expect((await pendingRows())[0].data.set).toHaveLength(2);
    gmPage = await openTable(gm);
    await expect.poll(async () => (await tokenOn(gmPage, ALDRIC))?.hp, { timeout: 10_000 }).toBe(4);
    expect((await tokenOn(gmPage, ALDRIC))?.sheet?.notes).toBe('Écrit seul');
    await expect.poll(pendingRows, { timeout: 5_000 }).toEqual([]);
  });

  it('ignores forged events: a "mine" or "init" naming another user, an "mv" of another’s token, a player’s ping asking to look', async () => {
    const before = await tokenOn(gmPage, ALDRIC);
    const aldricView = await aldricPage.evaluate(() => ({ ...(window as unknown as { __tbTest: Seam }).__tbTest.ui.view }));
    await brunePage.evaluate(
      ([victim, tokenId, own]) => {
        const { broadcast } = (window as unknown as { __tbTest: Seam }).__tbTest.routines;
        broadcast('mine', { u: victim, tokens: [{ id: tokenId, hp: 1, x: 0 }] });
        broadcast('init', { u: victim, id: tokenId, v: 25 });
        broadcast('mv', { id: tokenId, x: 0, y: 0 });
        // The sender the server writes replaces the one the payload claims.
        broadcast('mv', { id: tokenId, x: 0, y: 0, by: victim });
        broadcast('ping', { x: 90_000, y: 90_000, c: '#ffffff', n: 'Brune', f: true });
        // A move of her own token, sent last: once it shows, the forged events were handled.
        broadcast('mv', { id: own, x: 9, y: 9 });
      },
      [aldric.id, ALDRIC, BRUNE] as const,
    );
    for (const page of [gmPage, aldricPage]) await expect.poll(async () => (await tokenOn(page, BRUNE))?.x, { timeout: 10_000 }).toBe(9);
    expect(await tokenOn(gmPage, ALDRIC)).toMatchObject({ hp: before!.hp, x: before!.x, y: before!.y });
    expect(await tokenOn(aldricPage, ALDRIC)).toMatchObject({ x: before!.x, y: before!.y });
    const order = await gmPage.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.order);
    expect(order.some((entry) => entry.v === 25)).toBe(false);
    expect(await aldricPage.evaluate(() => ({ ...(window as unknown as { __tbTest: Seam }).__tbTest.ui.view }))).toEqual(aldricView);
  });

  it('sends a player’s move and door request through the backend’s procedure, which names him to the others', async () => {
    await gmPage.evaluate(() => {
      const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
      (state.doors ??= []).push({ id: 'd-porte', x1: 1, y1: 1, x2: 2, y2: 1, open: false } as never);
      routines.doSave();
    });
    await aldricPage.waitForFunction(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.doors?.some((d) => d.id === 'd-porte'), null, { timeout: 10_000 });
    const sent: string[] = [];
    aldricPage.on('request', (request) => {
      if (request.url().includes('/rest/v1/rpc/send_campaign_event')) sent.push((request.postDataJSON() as { event: string }).event);
    });
    await aldricPage.evaluate((id) => {
      const { routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
      routines.broadcast('door', { id: 'd-porte', open: true });
      routines.broadcast('mv', { id, x: 2, y: 8 });
    }, ALDRIC);
    // Brune applies the move only from the token's owner: the sender the server wrote is Aldric.
    await expect.poll(async () => (await tokenOn(brunePage, ALDRIC))?.y, { timeout: 10_000 }).toBe(8);
    await expect.poll(() => gmPage.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.doors?.find((d) => d.id === 'd-porte')?.open), { timeout: 10_000 }).toBe(true);
    expect(sent).toEqual(['door', 'mv']);
  });
});
