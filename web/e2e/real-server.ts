// Browser tests against our own server: it serves the built front end from a temporary data
// folder on a free loopback port; users and campaigns are made with the client, and a user's
// session is handed to the page so that it opens signed in.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { BrowserContext, BrowserContextOptions, Page } from 'playwright-core';
import { newUser, type User } from '../../server/conformance/clients';
import { freePort, startServer, stopServer } from '../../server/conformance/server-process';
import { newContext, waitForBoard } from './fixture';

export interface RealServer {
  url: string;
  /** The server's data folder (its mails land in "outbox" there). */
  dataDir: string;
  newUser(name?: string): Promise<User>;
  /** A campaign of this game master, as the lobby's creation makes it. */
  newCampaign(gm: User, name?: string): Promise<string>;
  /** A browser context whose pages of this server open signed in as the user. */
  contextAs(user: User, options?: BrowserContextOptions): Promise<BrowserContext>;
  /** Stops the server process, keeping its port and data for `up`. */
  down(): Promise<void>;
  /** Starts the server again on the same port and data. */
  up(): Promise<void>;
  stop(): Promise<void>;
}

/** The key under which the page's client keeps its session. */
function sessionKey(user: User): string {
  return (user.client.auth as unknown as { storageKey: string }).storageKey;
}

async function signedInContext(user: User, options: BrowserContextOptions = {}): Promise<BrowserContext> {
  const context = await newContext(options);
  await context.addInitScript(
    ([key, session]) => {
      if (!localStorage.getItem(key)) localStorage.setItem(key, session);
    },
    [sessionKey(user), JSON.stringify(user.session)] as const,
  );
  return context;
}

export async function startRealServer(): Promise<RealServer> {
  const folder = mkdtempSync(join(tmpdir(), 'tb-e2e-'));
  const dataDir = join(folder, 'data');
  const port = await freePort();
  let server = await startServer(port, dataDir, resolve('dist'));
  return {
    url: server.url,
    dataDir,
    newUser: (name = 'Joueur') => newUser(name, server.url),
    async newCampaign(gm, name = 'Campagne') {
      const { data, error } = await gm.client.from('campaigns').insert({ name, state: { setup: { theme: 'fantasy' } } }).select('id').single();
      if (error) throw new Error(error.message);
      return (data as { id: string }).id;
    },
    contextAs: signedInContext,
    down: () => stopServer(server),
    async up() {
      server = await startServer(port, dataDir, resolve('dist'));
    },
    async stop() {
      await stopServer(server);
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/**
 * A table page of the context at the address, with the test seam, once its board is drawn. Unless
 * told otherwise, its user has seen the discovery guide, which would open over a new player's table.
 */
export async function openTablePage(context: BrowserContext, address: string, { guideSeen = true } = {}): Promise<Page> {
  await context.addInitScript((seen) => {
    Object.assign(window, { __tbTest: {} });
    if (seen) localStorage.setItem('tb-guide', '1');
  }, guideSeen);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(address);
  await waitForBoard(page);
  return page;
}
