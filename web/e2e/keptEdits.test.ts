// No edit is lost on our own server: a game master and a player editing the same character at
// once, the server dropping and coming back, a page opened again after a failed save. Aldric owns
// token 101.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { User } from '../../server/conformance/clients';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface SeamToken {
  id: number;
  hp: number;
  max: number;
  sheet?: { notes?: string };
}

interface Seam {
  state: { tokens: SeamToken[] };
  routines: { doSave(): void; applyRemoteState(table: unknown): void };
  held?: unknown[];
  applyHeld?: (table: unknown) => void;
  typing?: { stop: boolean; text: string };
}

const ALDRIC = 101;
/** Reconnecting after a drop waits out the client's back-off: generous, never a fixed sleep. */
const BACK_MS = 45_000;
/** A case with a drop: a few reconnections and saves in a row. */
const DROP_CASE_MS = 180_000;

let server: RealServer;
let gm: User;
let aldric: User;
let campaign: string;
let gmPage: Page;
let aldricPage: Page;

const openTable = async (user: User): Promise<Page> => openTablePage(await server.contextAs(user), `${server.url}/?c=${campaign}`);

function tokenOn(page: Page): Promise<SeamToken | undefined> {
  return page.evaluate((id) => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.find((t) => t.id === id), ALDRIC);
}

/** The token as the database holds the game master's table. */
async function storedToken(): Promise<SeamToken | undefined> {
  const { data, error } = await gm.client.from('campaign_secrets').select('state').eq('campaign', campaign).maybeSingle();
  if (error) throw new Error(error.message);
  return (data as { state?: { tokens?: SeamToken[] } } | null)?.state?.tokens?.find((t) => t.id === ALDRIC);
}

/** Changes the token on this page through its one save, as a sheet field does. */
async function edit(page: Page, change: { hp?: number; max?: number; notes?: string }): Promise<void> {
  await page.evaluate(
    ([id, change]) => {
      const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
      const token = state.tokens.find((t) => t.id === id)!;
      if (change.hp !== undefined) token.hp = change.hp;
      if (change.max !== undefined) token.max = change.max;
      if (change.notes !== undefined) token.sheet = { ...token.sheet, notes: change.notes };
      routines.doSave();
    },
    [ALDRIC, change] as const,
  );
}

/** The page keeps the tables it receives aside, as a slow network would deliver them late. */
async function holdTables(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
    seam.held = [];
    seam.applyHeld = seam.routines.applyRemoteState;
    seam.routines.applyRemoteState = (table) => void seam.held!.push(table);
  });
}

/** The late tables arrive: the last one is applied, as the network would end up delivering it. */
async function releaseTables(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
    seam.routines.applyRemoteState = seam.applyHeld!;
    const last = seam.held!.pop();
    if (last) seam.routines.applyRemoteState(last);
  });
}

describe('no edit is lost', () => {
  beforeAll(async () => {
    server = await startRealServer();
    [gm, aldric] = await Promise.all([server.newUser('Maîtresse'), server.newUser('Aldric')]);
    campaign = await server.newCampaign(gm, 'La Marche');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    const joined = await aldric.client.rpc('join_campaign', { code: (data as { invite: string }).invite.toUpperCase() });
    if (joined.error) throw new Error(joined.error.message);
    gmPage = await openTable(gm);
    await gmPage.evaluate(
      ([owner, id]) => {
        const { state, routines } = (window as unknown as { __tbTest: Seam }).__tbTest;
        const token = { id, name: 'Aldric', color: '#3366aa', x: 3, y: 3, size: 1, hp: 12, max: 12, init: 1, vision: 0, hidden: false, pj: true, owner, sheet: { notes: '' } };
        state.tokens.push(token as never);
        routines.doSave();
      },
      [aldric.id, ALDRIC] as const,
    );
    aldricPage = await openTable(aldric);
    await aldricPage.waitForFunction((id) => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.some((t) => t.id === id), ALDRIC);
  });

  afterAll(async () => {
    await server?.stop();
  });

  it('leaves the hit points the game master changed while the player types in the notes', async () => {
    const typing = aldricPage.evaluate((id) => {
      const seam = (window as unknown as { __tbTest: Seam }).__tbTest;
      seam.typing = { stop: false, text: '' };
      return new Promise<string>((done) => {
        const timer = setInterval(() => {
          const typed = seam.typing!;
          if (typed.stop) {
            clearInterval(timer);
            done(typed.text);
            return;
          }
          typed.text += 'abcdefghij'[typed.text.length % 10];
          const token = seam.state.tokens.find((t) => t.id === id)!;
          token.sheet = { ...token.sheet, notes: typed.text };
          seam.routines.doSave();
        }, 100);
      });
    }, ALDRIC);
    const typedOnGm = async () => (await tokenOn(gmPage))?.sheet?.notes?.length ?? 0;
    await expect.poll(typedOnGm, { timeout: 10_000 }).toBeGreaterThanOrEqual(2);
    await edit(gmPage, { hp: 7 });
    // Several keystrokes reach the game master after his change before the typing stops.
    const atChange = await typedOnGm();
    await expect.poll(typedOnGm, { timeout: 15_000 }).toBeGreaterThanOrEqual(atChange + 5);
    await aldricPage.evaluate(() => void ((window as unknown as { __tbTest: Seam }).__tbTest.typing!.stop = true));
    const typed = await typing;
    await expect.poll(async () => (await tokenOn(gmPage))?.sheet?.notes, { timeout: 10_000 }).toBe(typed);
    expect((await tokenOn(gmPage))?.hp).toBe(7);
    await expect.poll(async () => (await tokenOn(aldricPage))?.hp, { timeout: 10_000 }).toBe(7);
    expect((await tokenOn(aldricPage))?.sheet?.notes).toBe(typed);
  });

  it('keeps the game master’s last characters in a player’s notes when the player’s edit crosses them', async () => {
    await holdTables(aldricPage);
    await edit(gmPage, { notes: 'Piège au nord' });
    // The player has not received them yet when he changes his hit points.
    await edit(aldricPage, { hp: 9 });
    await expect.poll(async () => (await tokenOn(gmPage))?.hp, { timeout: 10_000 }).toBe(9);
    expect((await tokenOn(gmPage))?.sheet?.notes).toBe('Piège au nord');
    await releaseTables(aldricPage);
    await expect.poll(async () => (await tokenOn(aldricPage))?.sheet?.notes, { timeout: 10_000 }).toBe('Piège au nord');
    expect((await tokenOn(aldricPage))?.hp).toBe(9);
  });

  it.each([
    ['his page stays open', false],
    ['his page was closed meanwhile', true],
  ])('keeps a player’s edits made while the server is down and merges them when it is back (%s)', async (_case, closed) => {
    const notes = closed ? 'Écrit hors ligne, page fermée' : 'Écrit hors ligne';
    const hp = closed ? 3 : 4;
    const context = aldricPage.context();
    await server.down();
    await edit(aldricPage, { hp, notes });
    if (closed) await aldricPage.close();
    await server.up();
    // The same browser, its storage kept, opens the table again.
    if (closed) aldricPage = await openTablePage(context, `${server.url}/?c=${campaign}`);
    await expect.poll(async () => (await tokenOn(gmPage))?.hp, { timeout: BACK_MS }).toBe(hp);
    expect((await tokenOn(gmPage))?.sheet?.notes).toBe(notes);
    // The game master republished on his return: the player's page still shows his edit, now the table's.
    await expect.poll(async () => (await tokenOn(aldricPage))?.hp, { timeout: BACK_MS }).toBe(hp);
    expect((await tokenOn(aldricPage))?.sheet?.notes).toBe(notes);
    await expect.poll(async () => (await storedToken())?.hp, { timeout: BACK_MS }).toBe(hp);
  }, DROP_CASE_MS);

  it('tries the game master’s failed save again until the database has it, and says saved only then', async () => {
    await server.down();
    await edit(gmPage, { max: 20 });
    await expect.poll(() => gmPage.locator('#syncState').textContent(), { timeout: BACK_MS }).toBe('Erreur d’enregistrement');
    await server.up();
    await expect.poll(async () => (await storedToken())?.max, { timeout: BACK_MS }).toBe(20);
    await expect.poll(() => gmPage.locator('#syncState').textContent(), { timeout: BACK_MS }).toBe('Partie enregistrée');
  }, DROP_CASE_MS);

  it('opens again, after a failed save, the table the database lacks, and says saved only once the database has it', async () => {
    const context = gmPage.context();
    await server.down();
    await edit(gmPage, { max: 21 });
    await expect.poll(() => gmPage.locator('#syncState').textContent(), { timeout: BACK_MS }).toBe('Erreur d’enregistrement');
    // The tab goes while the server is away: its last attempt to save on leaving fails too.
    await gmPage.close();
    await server.up();
    gmPage = await openTablePage(context, `${server.url}/?c=${campaign}`);
    await expect.poll(async () => (await tokenOn(gmPage))?.max, { timeout: BACK_MS }).toBe(21);
    await expect.poll(() => gmPage.locator('#syncState').textContent(), { timeout: BACK_MS }).toBe('Partie enregistrée');
    expect((await storedToken())?.max).toBe(21);
  }, DROP_CASE_MS);
});
