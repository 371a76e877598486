// Nothing covered, nothing out of reach, at the window sizes people have: for the game master of a
// local table, and for a game master and his player on our server, every control the page shows is
// hit-tested as the table opens and in each state that adds something over the board. Each page
// opens once and takes every size in turn, as a user resizing his window would.
import { mkdirSync, writeFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { baseURL, newContext } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';
import { probeControls, waitForStillLayout, type AllowedCover } from './layoutProbe';

const SIZES: [number, number][] = [
  [1000, 660], [1280, 720], [1280, 800], [1366, 768], [1440, 900], [1920, 1080], [2560, 1440], [390, 844], [768, 1024],
];
const OUTPUT = 'test-results/layout';
const CHARACTER = 11;
const COMBATANTS = 12;
const CHAT_LINES = 150;

type Role = 'local' | 'gm' | 'player';

interface SeamToken { id: number; name: string; layer?: string; hp: number }
interface Seam {
  state: { tokens: SeamToken[]; order: { id: number; v: number | null }[]; turn: number; round: number; nextId: number };
  routines: { doSave(): void; openSheet(id: number): void; showSystemLine(html: string): void; renderCombatBar(): void };
}
type SeamWindow = { __tbTest: Seam };

interface LayoutState {
  name: string;
  roles: Role[];
  /** Only where the page shows this control (a role's page may lack it). */
  opener?: string;
  enter(page: Page, role: Role): Promise<unknown>;
  leave?(page: Page): Promise<unknown>;
  /** Controls that must show without any scrolling. */
  mustShow?: string[];
  /** What the state opens over other controls on purpose. */
  allowed?: AllowedCover[];
  /** Its picture is kept at each size, for a person to look at. */
  pictured?: boolean;
}

/**
 * States that share what they stand on. A phase's set-up runs once and stays for the phases after
 * it; at each size its states are walked in order, a state without `leave` staying on for the next
 * ones until `reset`.
 */
interface Phase {
  setUp?(page: Page, role: Role): Promise<unknown>;
  states: LayoutState[];
  reset?(page: Page): Promise<unknown>;
}

/** The dice bar's pop-ups open over the sheet window, where the user reads what he rolls. */
const POPUPS_OVER_SHEET: AllowedCover[] = [{ layer: '.pop, #poolBox', over: '#sheetWin' }];

const GM: Role[] = ['local', 'gm'];
const ALL: Role[] = ['local', 'gm', 'player'];

/** Clicks in the page's script: a control covered by a fault still opens its state, and the probe names the fault. */
const press = (page: Page, selector: string) => page.$eval(selector, (el) => (el as HTMLElement).click());

const clickTo = (button: string, shown: string) => async (page: Page) => {
  await press(page, button);
  await page.waitForSelector(`${shown}:not([hidden])`);
};

const panel = (name: string, button: string, id: string, close: string): LayoutState => ({
  name,
  roles: ALL,
  opener: button,
  enter: clickTo(button, id),
  leave: (page) => press(page, close),
});

/** A combat of twelve, its order rolled, the turn far down the order. */
async function startBigCombat(page: Page): Promise<void> {
  await page.evaluate((wanted) => {
    const s = (window as unknown as SeamWindow).__tbTest;
    const fighters = s.state.tokens.filter((t) => (t.layer ?? 'tok') === 'tok' && t.hp > 0);
    for (let k = fighters.length; k < wanted; k++) {
      const id = s.state.nextId++;
      s.state.tokens.push({ id, name: `Gobelin des cavernes ${k + 1}`, color: '#5a7a2a', x: 2 + (k % 6), y: 6 + Math.floor(k / 6), size: 1, hp: 7, max: 7, init: 1, vision: 0, hidden: false } as unknown as SeamToken);
    }
    s.routines.doSave();
  }, COMBATANTS);
  await press(page, '#modeCombat');
  await page.waitForSelector('#combat:not([hidden])');
  await page.evaluate(() => {
    const s = (window as unknown as SeamWindow).__tbTest;
    s.state.order.forEach((entry, k) => (entry.v = 30 - k));
    s.state.turn = 7;
    s.state.round = 2;
    s.routines.doSave();
    s.routines.renderCombatBar();
  });
}

const AS_IT_OPENS: LayoutState = { name: 'as it opens', roles: ALL, enter: async () => {}, pictured: true };

const COMBAT: LayoutState = { name: 'combat of 12', roles: ALL, enter: async () => {}, mustShow: ['#initList .ord.cur'], pictured: true };

// Pictured at each size with the combat that follows it.
const FULL_CHAT: LayoutState = { name: 'full chat', roles: ALL, enter: async () => {} };

const MAP_EDITOR: LayoutState = { name: 'map editor', roles: GM, enter: clickTo('#editBtn', '#mapEditor'), leave: (page) => press(page, '#editDone') };

const PANELS: LayoutState[] = [
  panel('fog panel', '#fogBtn', '#fogPanel', '#fogClose'),
  panel('camera panel', '#camBtn', '#camPanel', '#camClose'),
  panel('scenes panel', '#scenesBtn', '#scenesPanel', '#scenesClose'),
  panel('ambience panel', '#soundBtn', '#ambPanel', '#ambClose'),
  panel('visual effects panel', '#vfxBtn', '#vfxPanel', '#vfxClose'),
  panel('settings dialog', '#setBtn', '#gmSet', '#gsClose'),
];

/** The sheet window, then the dice bar's pop-ups over it; the phase closes the sheet at each size. */
const SHEET_AND_POPUPS: LayoutState[] = [
  {
    name: 'sheet window',
    roles: ALL,
    enter: async (page, role) => {
      await page.evaluate((id) => (window as unknown as SeamWindow).__tbTest.routines.openSheet(id), role === 'local' ? 1 : CHARACTER);
      await page.waitForSelector('#sheetWin:not([hidden]) #sheetBody .sright');
    },
  },
  {
    name: 'dice pool and formula pop-up over the sheet',
    roles: ALL,
    enter: async (page) => {
      await press(page, '#diceBtns .die[data-d="6"]');
      await press(page, '#diceBtns .die[data-d="20"]');
      await clickTo('#formulaBtn', '#formPop')(page);
    },
    allowed: POPUPS_OVER_SHEET,
    pictured: true,
    leave: async (page) => {
      await page.press('#formula', 'Escape');
      await press(page, '#poolX');
    },
  },
  {
    name: 'group roll pop-up over the sheet',
    roles: GM,
    enter: clickTo('#groupBtn', '#groupPop'),
    allowed: POPUPS_OVER_SHEET,
    leave: (page) => press(page, '#groupBtn'),
  },
  {
    name: 'shortcut pop-up over the sheet',
    roles: ALL,
    opener: '#macroAdd',
    enter: clickTo('#macroAdd', '#macroPop'),
    allowed: POPUPS_OVER_SHEET,
    leave: (page) => press(page, '#mCancel'),
  },
];

const closeSheet = (page: Page) => press(page, '#swClose');

/** A scene being prepared while the party stays in the first one. */
async function prepareScene(page: Page): Promise<void> {
  await clickTo('#scenesBtn', '#scenesPanel')(page);
  await press(page, '#newScene');
  await press(page, '#scenesClose');
  await page.waitForSelector('#prepBar:not([hidden])');
}

const fillChat = (page: Page) =>
  page.evaluate((lines) => {
    const s = (window as unknown as SeamWindow).__tbTest;
    for (let k = 0; k < lines; k++) s.routines.showSystemLine(`Ligne ${k + 1} : ${'le vent souffle dans la crypte, '.repeat(1 + (k % 4))}`);
  }, CHAT_LINES);

const QUIET: Phase = { states: [AS_IT_OPENS, ...PANELS, ...SHEET_AND_POPUPS], reset: closeSheet };
const CHAT: Phase = { setUp: fillChat, states: [FULL_CHAT] };
const PREPARING: Phase = {
  setUp: prepareScene,
  states: [
    { name: 'preparation bar', roles: GM, enter: async () => {} },
    { ...MAP_EDITOR, name: 'map editor while preparing', pictured: true },
  ],
};

/** Per size, then role and state, how many controls were tested. */
const counts: Record<string, Record<string, number>> = {};

const sizeName = ([width, height]: [number, number]) => `${width}x${height}`;

/**
 * Walks the phases on one page: each phase is set up once, then the window takes every size and
 * the phase's states are entered, probed and left at each. Returns the faults, each named with its
 * size, role and state.
 */
async function walk(page: Page, role: Role, phases: Phase[]): Promise<string[]> {
  const faults: string[] = [];
  for (const phase of phases) {
    await phase.setUp?.(page, role);
    const states: LayoutState[] = [];
    for (const state of phase.states) {
      if (state.roles.includes(role) && (!state.opener || (await page.locator(state.opener).isVisible()))) states.push(state);
    }
    for (const size of SIZES) {
      const name = sizeName(size);
      await page.setViewportSize({ width: size[0], height: size[1] });
      for (const state of states) {
        await state.enter(page, role);
        // The online game master's page looks as the local one: the local pictures show it.
        if (state.pictured && role !== 'gm') {
          await waitForStillLayout(page);
          await page.screenshot({ path: `${OUTPUT}/${name}-${role}-${state.name.replace(/\W+/g, '-')}.jpeg`, type: 'jpeg', quality: 80 });
        }
        const result = await probeControls(page, state.mustShow, state.allowed);
        (counts[name] ??= {})[`${role} · ${state.name}`] = result.count;
        faults.push(...result.faults.map((f) => `${name} ${role} · ${state.name}: ${f}`));
        await state.leave?.(page);
      }
      await phase.reset?.(page);
    }
  }
  return faults;
}

describe('every control within reach at every window size', () => {
  let server: RealServer;
  const first = { width: SIZES[0][0], height: SIZES[0][1] };

  beforeAll(async () => {
    mkdirSync(OUTPUT, { recursive: true });
    server = await startRealServer();
  });

  afterAll(async () => {
    writeFileSync(`${OUTPUT}/counts.json`, JSON.stringify(counts, null, 1));
    await server?.stop();
  });

  async function onlinePages(): Promise<{ gm: Page; player: Page }> {
    const [gm, player]: User[] = await Promise.all([server.newUser('Maud'), server.newUser('Sélène')]);
    const campaign = await server.newCampaign(gm, 'La Crypte');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
    const [gmContext, playerContext] = await Promise.all([server.contextAs(gm, { viewport: first }), server.contextAs(player, { viewport: first })]);
    const gmPage = await openTablePage(gmContext, `${server.url}/?c=${campaign}`);
    await gmPage.emulateMedia({ reducedMotion: 'reduce' });
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    // The player's character, on the board, so that he has a sheet and a place in the combat.
    await gmPage.evaluate(
      ([owner, id]) => {
        const s = (window as unknown as SeamWindow).__tbTest;
        const sheet = { kind: 'dnd', stats: { str: 10, dex: 14, con: 12, int: 10, wis: 12, cha: 10 } };
        s.state.tokens.push({ id, name: 'Sélène', owner, pj: true, color: '#2f5aa8', x: 1, y: 1, size: 1, hp: 9, max: 9, init: 2, vision: 6, sheet } as unknown as SeamToken);
        // The combatants added later take the next ids: none may take hers.
        s.state.nextId = Math.max(s.state.nextId, id + 1);
        s.routines.doSave();
      },
      [player.id, CHARACTER] as const,
    );
    const playerPage = await openTablePage(playerContext, `${server.url}/?c=${campaign}`);
    await playerPage.emulateMedia({ reducedMotion: 'reduce' });
    return { gm: gmPage, player: playerPage };
  }

  async function localPage(): Promise<Page> {
    const context = await newContext({ viewport: first });
    const page = await openTablePage(context, `${baseURL()}/?local=1`);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    return page;
  }

  it(`for the local game master, and online for the game master and his player, at ${SIZES.map(sizeName).join(', ')}`, async () => {
    const [local, online] = await Promise.all([localPage(), onlinePages()]);
    const { gm, player } = online;
    const faults = await Promise.all([
      walk(local, 'local', [QUIET, CHAT, { setUp: startBigCombat, states: [COMBAT, MAP_EDITOR] }, PREPARING]),
      (async () => {
        // The player sees the table as it opens while the game master walks his quiet table; then
        // each walks his states over the combat the game master starts, which reaches the player.
        const before = await Promise.all([
          walk(player, 'player', [{ states: [AS_IT_OPENS] }]),
          walk(gm, 'gm', [{ states: [AS_IT_OPENS, PANELS[2], PANELS[5]] }, CHAT]),
        ]);
        await startBigCombat(gm);
        const fighting = (page: Page) => page.waitForFunction((n) => document.querySelectorAll('#initList .ord').length >= n, COMBATANTS);
        const after = await Promise.all([
          walk(player, 'player', [{ setUp: fighting, states: [COMBAT, ...PANELS, ...SHEET_AND_POPUPS], reset: closeSheet }, CHAT]),
          walk(gm, 'gm', [{ states: [COMBAT] }, PREPARING]),
        ]);
        return [...before, ...after].flat();
      })(),
    ]);
    await Promise.all([local, gm, player].map((page) => page.context().close()));
    expect(faults.flat()).toEqual([]);
}, 600_000);
});
