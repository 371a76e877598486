// The game master's publications on our own server: after the first whole table, a player's page
// receives only what changed, and one that missed a publication gets the whole table again.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { User } from '../../server/conformance/clients';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface SeamToken {
  id: number;
  name: string;
  x: number;
  hidden: boolean;
}

interface Seam {
  state: { tokens: SeamToken[] };
  routines: Record<string, (...args: unknown[]) => unknown>;
}

type Window = { __tbTest: Seam; dropNextDelta?: boolean; wholeTaken: number };

const ORC = 1;
const SPY = 2;
const WOLF = 3;

let server: RealServer;
let gm: User;
let player: User;
let campaign: string;
let gmPage: Page;
let playerPage: Page;
/** The game master's events the player's page received, in order: name and text. */
const received: { event: string; text: string }[] = [];

const tokenIds = (page: Page) => page.evaluate(() => (window as unknown as Window).__tbTest.state.tokens.map((t) => t.id));
const xOf = (page: Page, id: number) => page.evaluate((id) => (window as unknown as Window).__tbTest.state.tokens.find((t) => t.id === id)?.x, id);
const eventsSince = (from: number) => received.slice(from).map((message) => message.event);
/** How many whole tables the player's page has taken since it was ready. */
const wholeTaken = () => playerPage.evaluate(() => (window as unknown as Window).wholeTaken);

/** The game master changes a token through his page's one write path. */
async function onGmToken(id: number, change: 'hide' | 'show' | number): Promise<void> {
  await gmPage.evaluate(
    ([id, change]) => {
      const page = window as unknown as Window;
      const token = page.__tbTest.state.tokens.find((t) => t.id === id)!;
      if (typeof change === 'number') token.x = change;
      else token.hidden = change === 'hide';
      page.__tbTest.routines.doSave();
    },
    [id, change] as const,
  );
}

describe('the game master’s publications on the real server', () => {
  beforeAll(async () => {
    server = await startRealServer();
    [gm, player] = await Promise.all([server.newUser('Maud'), server.newUser('Aldric')]);
    campaign = await server.newCampaign(gm, 'La Bataille');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    const joined = await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite.toUpperCase() });
    if (joined.error) throw new Error(joined.error.message);
    const address = `${server.url}/?c=${campaign}&debug=1`;
    gmPage = await openTablePage(await server.contextAs(gm), address);
    await gmPage.evaluate(() => {
      const { state, routines } = (window as unknown as Window).__tbTest;
      const token = (id: number, name: string, x: number) => ({ id, name, color: '#7d2018', x, y: 2, size: 1, hp: 7, max: 7, init: 0, vision: 0, hidden: false });
      state.tokens.push(token(1, 'Orc', 1) as never, token(2, 'Espion', 2) as never, token(3, 'Loup', 3) as never);
      routines.doSave();
    });
    const context = await server.contextAs(player);
    context.on('page', (page) =>
      page.on('websocket', (socket) =>
        socket.on('framereceived', (frame) => {
          const text = String(frame.payload);
          // A broadcast frame holds the channel's name, then the event's, then its sender and payload.
          const event = /camp:[0-9a-f-]{36}(state|delta|refetch)\{/.exec(text)?.[1];
          if (event) received.push({ event, text });
        }),
      ),
    );
    playerPage = await openTablePage(context, address);
    await playerPage.waitForFunction((n) => (window as unknown as Window).__tbTest.state.tokens.length === n, 3, { timeout: 10_000 });
    await playerPage.evaluate(() => {
      const page = window as unknown as Window;
      const { routines } = page.__tbTest;
      const apply = routines.applyRemoteState;
      page.wholeTaken = 0;
      routines.applyRemoteState = (...args: unknown[]) => {
        page.wholeTaken++;
        return apply(...args);
      };
    });
  });

  afterAll(async () => {
    await server?.stop();
  });

  it('brings a move, a hidden token and one shown again as deltas, never the hidden token itself', async () => {
    const from = received.length;
    await onGmToken(ORC, 9);
    await expect.poll(() => xOf(playerPage, ORC), { timeout: 10_000 }).toBe(9);
    await onGmToken(SPY, 'hide');
    await expect.poll(() => tokenIds(playerPage), { timeout: 10_000 }).toEqual([ORC, WOLF]);
    await onGmToken(SPY, 'show');
    // Back in its place in the drawing order.
    await expect.poll(() => tokenIds(playerPage), { timeout: 10_000 }).toEqual([ORC, SPY, WOLF]);
    // A whole table sent for a newcomer meanwhile is skipped: the player holds it already.
    expect(eventsSince(from).filter((event) => event !== 'state')).toEqual(['delta', 'delta', 'delta']);
    expect(await wholeTaken()).toBe(0);
    const hiding = received.slice(from).filter((message) => message.event === 'delta')[1].text;
    // The payload follows the sender's stamp.
    const payload = JSON.parse(hiding.slice(hiding.indexOf('}{') + 1)) as { s: string };
    expect(JSON.parse(payload.s)).toMatchObject({ rm: [SPY] });
    expect(hiding).not.toContain('Espion');
  });

  it('gives the whole table to a player who missed a publication, and he ends with the game master’s', async () => {
    // The player's page loses the next delta, as a dropped connection would.
    await playerPage.evaluate(() => {
      const page = window as unknown as Window;
      const { routines } = page.__tbTest;
      const apply = routines.applyStateDelta;
      page.dropNextDelta = true;
      routines.applyStateDelta = (...args: unknown[]) => {
        if (!page.dropNextDelta) return apply(...args);
        page.dropNextDelta = false;
        return 'held';
      };
    });
    const from = received.length;
    await onGmToken(WOLF, 12);
    await expect.poll(() => playerPage.evaluate(() => (window as unknown as Window).dropNextDelta), { timeout: 10_000 }).toBe(false);
    expect(await xOf(playerPage, WOLF)).toBe(3);
    await onGmToken(ORC, 4);
    await expect.poll(() => xOf(playerPage, WOLF), { timeout: 10_000 }).toBe(12);
    await expect.poll(() => xOf(playerPage, ORC), { timeout: 10_000 }).toBe(4);
    expect(eventsSince(from).filter((event) => event === 'delta')).toEqual(['delta', 'delta']);
    expect(await wholeTaken()).toBe(1);
  });
});
