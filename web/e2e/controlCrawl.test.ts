// Every control of the table page does something: clicked in turn as the local player, the game
// master, a player and a spectator, each must change the page, the table, the storage, the
// network or the sound, and a toast must not claim a change that did not happen.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { crawl, prepareContext, type CrawlReport } from './controlCrawl';
import { baseURL, newContext, waitForBoard } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

const CRAWL_TIMEOUT_MS = 900_000;

/** Controls that end the session or the campaign: the rest of the crawl needs both. */
const SKIP = /Se déconnecter|Déconnexion|Supprimer la campagne/;

/** Controls that rightly show nothing on the crawled table, each with why. */
const EXPECTED_SILENT: { control: RegExp; why: string }[] = [
  { control: /button#sendBtn "Envoyer"/, why: 'the message box is empty: there is nothing to send' },
  { control: /button#modeExplore "Exploration"/, why: 'the table opens in exploration already' },
  { control: /button#centerBtn "Recentrer la carte"/, why: 'the view is on its entry framing already' },
  { control: /#grWho input\[type=radio\]/, why: 'the first choice of who rolls is the one already made' },
  { control: /button\[data-comp=crea\] "Créatures"/, why: 'the compendium opens on the creatures' },
  { control: /#mapEditor label "Obscurité/, why: 'a label of a slider only gives it the focus' },
  { control: /button\[data-ccls=\] "Toutes classes"/, why: 'the spell list shows every class already' },
  { control: /button\[data-jsub=notes\] "Notes"/, why: 'the journal opens on its notes' },
  { control: /#initList button\[data-id=\d+\] "[^"]* · initiative #"/, why: 'a rolled chip selects its token, which the click on its roll selected already' },
  { control: /summary\[data-ftoggle=[^\]]+\] "#✎×"/, why: 'a new folder shows its name field, where the click lands' },
];

/** Controls that show nothing because of a fault already filed; drop an entry once its fix is in. */
const KNOWN_FAULTS: { control: RegExp; issue: string }[] = [
  { control: /button#cYes "Effacer"\{Effacer la discussion \?\}/, issue: 'issue 33, clearing the chat: "Discussion effacée" while the feed stays' },
];

function judge(role: string, report: CrawlReport): void {
  const allowed = (key: string) => EXPECTED_SILENT.some((e) => e.control.test(key)) || KNOWN_FAULTS.some((e) => e.control.test(key));
  const excused = report.silent.filter(allowed).concat(report.falseClaims.filter(allowed));
  console.log(
    `[crawl] ${role}: ${report.clicks.length} controls clicked, ${report.unreachable.length} never reachable, exceptions hit: ${excused.length ? excused.join(' | ') : 'none'}`,
  );
  if (process.env.CRAWL_DEBUG) console.log(`[crawl] ${role} never reachable: ${report.unreachable.join(" | ")}`);
  expect.soft(report.silent.filter((k) => !allowed(k)), `${role}: controls that did nothing`).toEqual([]);
  expect.soft(report.falseClaims.filter((k) => !allowed(k)), `${role}: toasts claiming a change that did not happen`).toEqual([]);
}

/** The stored items of the page's origin, to put back before each reload. */
function storedItems(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)!])));
}

/** Reloads the page on these stored items, written again after the page's own last writes. */
async function reloadOn(page: Page, items: Record<string, string>): Promise<void> {
  await page.evaluate((items) => {
    const put = () => {
      localStorage.clear();
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    };
    put();
    addEventListener('pagehide', put);
  }, items);
  await page.reload();
  await waitForBoard(page);
}

describe('every control of the table', () => {
  it('does something on the local table', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    const context = await newContext();
    await prepareContext(context);
    let items: Record<string, string> = {};
    const report = await crawl(
      context,
      async () => {
        const page = await openTablePage(context, `${baseURL()}/?local=1`);
        items = await storedItems(page);
        return page;
      },
      { restore: (page) => reloadOn(page, items), skip: SKIP },
    );
    judge('local', report);
  });
});

describe('every control of an online table', () => {
  let server: RealServer;
  let gm: User;
  let player: User;
  let campaign: string;
  let table: unknown;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    server = await startRealServer();
    [gm, player] = await Promise.all([server.newUser('Maud'), server.newUser('Aldric')]);
    campaign = await server.newCampaign(gm, 'La Crypte');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
    await gm.client.from('campaigns').update({ watch_key: `k-${campaign}` }).eq('id', campaign);
  });

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  /** Crawls the campaign's page in a context of its own; a restore puts the table saved first back. */
  async function crawlAs(role: string, context: BrowserContext, address: string): Promise<void> {
    contexts.push(context);
    await prepareContext(context);
    const report = await crawl(context, () => openTablePage(context, address), {
      async restore(page) {
        await page.goto('about:blank');
        if (table) await gm.client.from('campaigns').update({ state: table }).eq('id', campaign);
        await page.goto(address);
        await waitForBoard(page);
      },
      skip: SKIP,
    });
    judge(role, report);
  }

  it('does something for the game master', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    const context = await server.contextAs(gm);
    const first = await openTablePage(context, `${server.url}/?c=${campaign}`);
    await first.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await first.close();
    table = (await gm.client.from('campaigns').select('state').eq('id', campaign).single()).data?.state;
    await crawlAs('game master', context, `${server.url}/?c=${campaign}`);
  });

  it('does something for a player', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    await crawlAs('player', await server.contextAs(player), `${server.url}/?c=${campaign}`);
  });

  it('does something for a spectator', { timeout: CRAWL_TIMEOUT_MS }, async () => {
    await crawlAs('spectator', await newContext(), `${server.url}/?voir=k-${campaign}`);
  });
});
