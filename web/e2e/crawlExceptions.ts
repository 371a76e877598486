// The controls a crawl of the table may find doing nothing, each with why, and the judgement of
// a crawl's report against them. Keep both lists short: every entry hides a control from the crawl.
import { expect } from 'vitest';
import type { CrawlReport } from './controlCrawl';

/**
 * A crawl clicks hundreds of controls and opens the page afresh to reach again what a click closed:
 * far longer than a test's usual bound, on a loaded machine too.
 */
export const CRAWL_TIMEOUT_MS = 600_000;

/**
 * The crawl's browser: the board's ambient motion (flames, clouds) is off, as a user may ask, so
 * that the page is still between clicks and a loaded machine spends its time on the clicks.
 */
export const CRAWL_CONTEXT = { reducedMotion: 'reduce' } as const;

/**
 * Controls that end the session or the campaign, or leave the table for the campaign list: the
 * rest of the crawl needs all three (the lobby has browser tests of its own).
 */
export const SKIP = /Se déconnecter|Déconnexion|Supprimer la campagne|button#lobbyBtn "Campagnes"/;

/** Controls that rightly show nothing on the crawled table, each with why. */
const EXPECTED_SILENT: { control: RegExp; why: string }[] = [
  { control: /button#sendBtn "Envoyer"/, why: 'the message box is empty: there is nothing to send' },
  { control: /button#modeExplore "Exploration"/, why: 'the table opens in exploration already' },
  { control: /button#centerBtn "Recentrer la carte"/, why: 'the view is on its entry framing already' },
  { control: /#grWho input\[type=radio\]/, why: 'the first choice of who rolls is the one already made' },
  { control: /button\[data-comp=crea\] "Créatures"/, why: 'the compendium opens on the creatures' },
  { control: /#mapEditor label "Obscurité/, why: 'a label of a slider only gives it the focus' },
  { control: /button\[data-ccls=\] "Toutes classes"/, why: 'the spell list shows every class already' },
  {
    control: /button\[data-ccls=[^\]]+\] "/,
    why: 'a class chip only chooses the spell list’s filter, which the crawl’s way back to a spell that class showed may have chosen already',
  },
  { control: /button\[data-jsub=notes\] "Notes"/, why: 'the journal opens on its notes' },
  { control: /#initList button\[data-id=\d+\] "[^"]* · initiative #"/, why: 'a rolled chip selects its token, which the click on its roll selected already' },
  { control: /summary\[data-ftoggle=[^\]]+\] "#✎×"/, why: 'a new folder shows its name field, where the click lands' },
  {
    control: /#side div\[data-pick=\d+\]\[data-drag=\d+\] "Inconnu/,
    why: 'a card of the reserve only selects its token, which the crawl’s way back to that token’s sheet selected already',
  },
];

const excused = (key: string) => EXPECTED_SILENT.some((e) => e.control.test(key));

/** Fails, softly so that every role is told, on a silent control or a lying toast that no entry excuses. */
export function judge(role: string, report: CrawlReport, seconds: number): void {
  const hit = report.silent.filter(excused);
  const list = (items: string[]) => (items.length ? `\n  ${items.join('\n  ')}` : '');
  console.log(
    `[crawl] ${role}: ${report.clicks.length} controls clicked in ${seconds.toFixed(0)} s (${report.restores} reopenings), ` +
      `${hit.length} exceptions${list(hit)}\n[crawl] ${role}: ${report.unreachable.length} seen but never reached again` +
      list(report.unreachable.map(({ key, why }) => `${key}: ${why}`)) +
      (report.clickedAs.length ? `\n[crawl] ${role}: ${report.clickedAs.length} not shown again, clicked under another text or on another row${list(report.clickedAs)}` : ''),
  );
  expect.soft(report.silent.filter((key) => !excused(key)), `${role}: controls that did nothing`).toEqual([]);
  expect.soft(report.falseClaims, `${role}: toasts claiming a change that did not happen`).toEqual([]);
}
