// The game master's table kept by our own server: a new campaign is written as soon as it opens.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitForBoard } from './fixture';
import { startRealServer, type RealServer } from './real-server';

interface Seam {
  state: { tokens: unknown[] };
}

describe('a new campaign of the game master', () => {
  let server: RealServer;

  beforeAll(async () => {
    server = await startRealServer();
  });

  afterAll(async () => {
    await server?.stop();
  });

  it('opens empty and its private table is stored at once', async () => {
    const gm = await server.newUser('Maîtresse');
    const campaign = await server.newCampaign(gm, 'Les Ombres d’Étéla');
    const context = await server.contextAs(gm);
    await context.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    const page = await context.newPage();
    page.on('pageerror', (err) => console.error('[page error]', err.message));
    await page.goto(`${server.url}/?c=${campaign}`);
    await waitForBoard(page);

    expect(await page.evaluate(() => (window as unknown as { __tbTest: Seam }).__tbTest.state.tokens.length)).toBe(0);
    await expect.poll(() => page.locator('#syncState').textContent()).toBe('Partie enregistrée');
    const secret = await gm.client.from('campaign_secrets').select('state,updated_at').eq('campaign', campaign).single();
    expect(secret.error).toBeNull();
    expect(secret.data!.state).toMatchObject({ tokens: [] });
    const row = await gm.client.from('campaigns').select('state,updated_at').eq('id', campaign).single();
    expect(row.data!.updated_at).toBe(secret.data!.updated_at);
    expect(row.data!.state).toMatchObject({ tokens: [] });
  });
});
