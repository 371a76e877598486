// Clicks every control a table page shows and records what each click did. The page watches
// itself through hooks installed before it loads (its DOM, storage, saves, requests, sound and
// clipboard) and the test watches what leaves it (downloads, file choosers, navigation, windows).
// A control that opens something is followed into it at once; what it opened is reopened by
// clicking the way there again, and the table is put back only when that way is gone.
import type { BrowserContext, Page, Request } from 'playwright-core';

/** How long a click that shows nothing yet is given before it counts as doing nothing. */
const SILENT_MS = 450;
/** Longest wait for the page to stop changing after a click's first effect. */
const SETTLE_MS = 300;
/** How long the page is watched alone to learn what changes by itself. */
const NOISE_MS = 600;
/** Rows of one list beyond this count are the same control many times: only the first few are clicked. */
const LIST_SIZE = 5;
const LIST_SAMPLE = 3;
/** The key pressed to close what covers a control, as a step of the crawl's history. */
const ESCAPE = 'Escape';
/** Longest chain of clicks followed back to show a control again. */
const MAX_DEPTH = 6;
/** A click on the way to a control is given this long to show it, then until the page stops changing, and never more than the cap. */
const REVEAL_MS = 1_000;
const REVEAL_CAP_MS = 6_000;
/** Times the page may be opened afresh: each costs a reload, and each lets at least one control on. */
const MAX_RESTORES = 20;
/** Socket frames that the page's code does not send for a click. */
const IDLE_FRAME = /heartbeat|phx_reply|"event":"presence"/;
/** Toast words that say the table or the page changed. */
const CLAIM = /effacée?s?|supprimée?s?|ajoutée?s?|enregistrée?s?|retirée?s?|vidée?s?|importée?s?|réinitialisée?s?|créée?s?|copiée?s?|restaurée?s?/i;
/** Controls that close what they sit in: clicked after the others beside them. */
const CLOSER = /"(Fermer|Annuler|Retour|Terminer|×|✕)/;

export type Effect = 'message' | 'page' | 'table' | 'view' | 'storage' | 'network' | 'sound' | 'clipboard' | 'download' | 'file' | 'navigation' | 'popup';

export interface Click {
  key: string;
  effects: Effect[];
  toast: string;
}

export interface CrawlReport {
  clicks: Click[];
  /** Controls that showed no effect. */
  silent: string[];
  /** Toasts that claimed a change while nothing else changed: "key → text". */
  falseClaims: string[];
  /** Controls seen but never clicked, as neither the page as it was nor the page opened afresh showed them again: with why. */
  unreachable: { key: string; why: string }[];
  /**
   * Controls not shown again under the text they once had, though clicked under another (a
   * folder's summary before and after its name was written), or on rows of a list not made again
   * (a third attack when the sheet opened afresh has one): "key → the key it was clicked as".
   */
  clickedAs: string[];
  /** How many times the table had to be put back. */
  restores: number;
}

export interface CrawlOptions {
  /** Puts the table back as it was and reopens the page on it: this page or a new one. */
  restore(page: Page): Promise<Page>;
  /** Controls clicked by no one: the ones that would end the session or the campaign. */
  skip: RegExp;
  /**
   * The page has its debug object (opened with debug=1) and its role may write the whole table:
   * a click that takes controls away with the table's content has the table written back at once.
   */
  putBack?: boolean;
}

interface Listed {
  key: string;
  /** The long list the control is a row of, or nothing. */
  list: string;
}

interface Located {
  x: number;
  y: number;
  /** The element found at its centre is the control or inside it. */
  reachable: boolean;
}

interface Settled {
  effects: Effect[];
  toast: string;
  /** The controls shown once the click's effects are over. */
  listing: Listed[];
}

/** A click on the way to some controls, and the controls it showed. */
interface Step {
  key: string;
  revealed: string[];
}

/** Installed before the page's own scripts: counts what the page does. */
function recorder(idleFrame: string): void {
  const idle = new RegExp(idleFrame);
  const rec = {
    mutations: [] as string[],
    storage: 0,
    sound: 0,
    clipboard: 0,
    network: 0,
    saves: 0,
    toastShown: 0,
    ignore: new Set<string>(),
    els: new Map<string, HTMLElement>(),
    before: null as unknown,
  };
  Object.assign(window, { __crawl: rec });
  // A place names the element that changed by its nearest id, and what of it changed.
  const where = (r: MutationRecord): string => {
    const el = r.target instanceof Element ? r.target : r.target.parentElement;
    const anchor = el?.closest('[id]');
    const at = anchor ? `#${anchor.id}` : (el?.tagName ?? '?');
    return r.type === 'attributes' ? `${at}>${el?.tagName}@${r.attributeName}` : at;
  };
  new MutationObserver((records) => {
    for (const r of records) {
      const at = where(r);
      if (at.startsWith('#toast')) {
        if (r.type === 'attributes' && r.attributeName === 'hidden' && !(r.target as HTMLElement).hidden) rec.toastShown++;
        if (r.type === 'childList' || r.type === 'characterData') rec.toastShown++;
        continue;
      }
      if (!rec.ignore.has(at)) rec.mutations.push(at);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  type Field = 'storage' | 'sound' | 'clipboard' | 'network';
  const count = (field: Field, proto: object | undefined, names: string[], counts: (args: unknown[]) => boolean = () => true) => {
    if (!proto) return;
    for (const name of names) {
      const own = Object.getOwnPropertyDescriptor(proto, name);
      if (!own || typeof own.value !== 'function') continue;
      const original = own.value as (...args: unknown[]) => unknown;
      Object.defineProperty(proto, name, {
        ...own,
        value: function (this: unknown, ...args: unknown[]) {
          if (counts(args)) rec[field]++;
          return original.apply(this, args);
        },
      });
    }
  };
  count('storage', Storage.prototype, ['setItem', 'removeItem', 'clear']);
  count('storage', window.IDBObjectStore?.prototype, ['put', 'add', 'delete', 'clear']);
  count('sound', window.AudioContext?.prototype, ['resume', 'suspend', 'createBufferSource', 'createOscillator', 'createMediaElementSource', 'decodeAudioData']);
  count('sound', window.AudioScheduledSourceNode?.prototype, ['start', 'stop']);
  count('sound', window.AudioParam?.prototype, ['setValueAtTime', 'setTargetAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime', 'cancelScheduledValues']);
  count('sound', HTMLMediaElement.prototype, ['play', 'pause', 'load']);
  count('clipboard', window.Clipboard?.prototype, ['writeText', 'write']);
  count('clipboard', Document.prototype, ['execCommand']);
  count('network', window, ['fetch']);
  count('network', XMLHttpRequest.prototype, ['send']);
  count('network', Navigator.prototype, ['sendBeacon']);
  count('network', window.BroadcastChannel?.prototype, ['postMessage']);
  count('network', WebSocket.prototype, ['send'], (args) => !idle.test(String(args[0])));
}

/**
 * The page's controls as a user can see and reach them, each under a key stable across reloads
 * (the elements are kept in the page, so that the test names a control by its key). A control
 * that stands in a long list of its like is marked with that list, so that only a few are clicked.
 */
function listControls(listSize: number): Listed[] {
  const rec = (window as unknown as { __crawl: { els: Map<string, HTMLElement> } }).__crawl;
  const SELECTOR = 'button, a[href], summary, [role=button], [role=tab], [role=menuitem], [role=switch], input[type=checkbox], input[type=radio], label[for]';
  const textOf = (el: Element) =>
    (el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent || '').replace(/\s+/g, ' ').replace(/\d+/g, '#').trim().slice(0, 40);
  // An id the page made up at a click (a quest's, a folder's) is another at the next: the key keeps its place only.
  const madeUp = (value: string) =>
    (/^[a-z0-9]{10,}$/i.test(value) && /\d/.test(value) && /[a-z]/i.test(value)) || /^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$/i.test(value);
  const dataOf = (el: Element) =>
    [...el.attributes]
      .filter((a) => a.name.startsWith('data-'))
      .map((a) => `[${a.name}=${madeUp(a.value) ? '*' : a.value}]`)
      .join('');
  const candidates = [...document.querySelectorAll<HTMLElement>(SELECTOR)].filter((el) => {
    if (el instanceof HTMLLabelElement && !(document.getElementById(el.htmlFor) instanceof HTMLInputElement)) return false;
    if (el.matches(':disabled') || el.closest('[aria-disabled="true"], [inert]')) return false;
    // A control inside another is reached through that one.
    const outer = el.parentElement?.closest(SELECTOR);
    if (outer && !(outer instanceof HTMLLabelElement)) return false;
    if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return false;
    const r = el.getBoundingClientRect();
    return r.width > 1 && r.height > 1;
  });
  // Rows of a list share where they stand, their tag and the names of their data; not their
  // classes, which a click on one of them changes.
  const shapes = candidates.map((el) => {
    const anchor = el.parentElement?.closest('[id]');
    return `${anchor ? `#${anchor.id}` : ''}>${el.tagName}${[...el.attributes].filter((a) => a.name.startsWith('data-')).map((a) => a.name).join(',')}`;
  });
  const sizes = new Map<string, number>();
  for (const shape of shapes) sizes.set(shape, (sizes.get(shape) ?? 0) + 1);
  rec.els.clear();
  const listed: Listed[] = [];
  candidates.forEach((el, i) => {
    const shape = shapes[i]!;
    const anchor = el.parentElement?.closest('[id]');
    const context = el.closest('#confirmBox') ? `{${document.querySelector('#cTitle')?.textContent ?? ''}}` : '';
    const type = el instanceof HTMLInputElement ? `[type=${el.type}]` : '';
    const key = `${anchor ? `#${anchor.id} ` : ''}${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${type}${dataOf(el)} "${textOf(el)}"${context}`;
    if (rec.els.has(key)) return;
    rec.els.set(key, el);
    listed.push({ key, list: (sizes.get(shape) ?? 0) > listSize ? shape : '' });
  });
  return listed;
}

/** Scrolls the control into view and tells where to click it, if it is still there. */
function locate(key: string): Located | null {
  const el = (window as unknown as { __crawl: { els: Map<string, HTMLElement> } }).__crawl.els.get(key);
  if (!el || !el.isConnected || !el.checkVisibility()) return null;
  el.scrollIntoView({ block: 'center', inline: 'nearest', behavior: 'instant' });
  const r = el.getBoundingClientRect();
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  const hit = document.elementFromPoint(x, y);
  const label = el instanceof HTMLLabelElement ? document.getElementById(el.htmlFor) : null;
  return { x, y, reachable: !!hit && (el.contains(hit) || hit === label) };
}

interface PageRecord {
  mutations: string[];
  storage: number;
  sound: number;
  clipboard: number;
  network: number;
  saves: number;
  toastShown: number;
  ignore: Set<string>;
  els: Map<string, HTMLElement>;
  before: unknown;
}

/**
 * Forgets what the page did so far and notes the table, the view and the counts as they are
 * before the click. The table's saves are counted from the first click on.
 */
function arm(key: string): void {
  const rec = (window as unknown as { __crawl: PageRecord }).__crawl;
  const seam = (window as unknown as { __tbTest?: { state?: unknown; ui?: Record<string, unknown>; routines?: Record<string, unknown> } }).__tbTest;
  const routines = seam?.routines as (Record<string, (...args: unknown[]) => unknown> & { crawlCounted?: boolean }) | undefined;
  if (routines && !routines.crawlCounted) {
    const save = routines.doSave!;
    routines.doSave = (...args: unknown[]) => {
      rec.saves++;
      return save(...args);
    };
    routines.crawlCounted = true;
  }
  const el = rec.els.get(key);
  const box = el instanceof HTMLInputElement ? el : el?.querySelector('input');
  rec.mutations.length = 0;
  rec.before = {
    storage: rec.storage,
    sound: rec.sound,
    clipboard: rec.clipboard,
    network: rec.network,
    saves: rec.saves,
    toastShown: rec.toastShown,
    table: JSON.stringify(seam?.state ?? null),
    view: JSON.stringify({ ...seam?.ui, hoverPoint: null }),
    checked: box?.checked ?? null,
  };
}

/**
 * After the click: waits for its first effect (or, with none, the time a slow one would take),
 * then for the page to stop changing, and tells what changed and which controls are shown now.
 * A click's handler has run when the click returns: timers, not frames, pace the wait, as frames
 * come late on a loaded machine.
 */
function settle([key, silentMs, settleMs, claim, listSize]: [string, number, number, string, number]): Promise<Settled> {
  const rec = (window as unknown as { __crawl: PageRecord }).__crawl;
  const seam = (window as unknown as { __tbTest?: { state?: unknown; ui?: Record<string, unknown> } }).__tbTest;
  const before = rec.before as Record<string, number | string | boolean | null>;
  const claims = new RegExp(claim, 'i');
  const STEP_MS = 30;
  const pause = () => new Promise<void>((done) => setTimeout(done, STEP_MS));
  const el = rec.els.get(key);
  const toastText = () => {
    const toast = document.querySelector<HTMLElement>('#toast');
    return rec.toastShown !== before.toastShown && toast && !toast.hidden ? (toast.textContent ?? '') : '';
  };
  const effects = (full: boolean): string[] => {
    const seen: string[] = [];
    if (rec.mutations.length > 0) seen.push('page');
    if (rec.toastShown !== before.toastShown) seen.push('message');
    for (const field of ['storage', 'sound', 'clipboard', 'network'] as const) if (rec[field] !== before[field] && !rec.ignore.has(field)) seen.push(field);
    if (rec.saves !== before.saves && !rec.ignore.has('saves')) seen.push('table');
    if (!full) return seen;
    if (!seen.includes('table') && JSON.stringify(seam?.state ?? null) !== before.table) seen.push('table');
    if (JSON.stringify({ ...seam?.ui, hoverPoint: null }) !== before.view) seen.push('view');
    // A box that changes its tick changes the page, though no attribute says so.
    const box = el instanceof HTMLInputElement ? el : el?.querySelector('input');
    if (box && box.checked !== before.checked && !seen.includes('page')) seen.push('page');
    return seen;
  };
  const onlySaid = (seen: string[]) => seen.every((e) => e === 'page' || e === 'message');
  // A toast that claims a change waits for the change to come.
  const decided = (seen: string[]) => seen.length > 0 && !(claims.test(toastText()) && onlySaid(seen));
  return (async () => {
    const started = performance.now();
    await new Promise<void>((done) => requestAnimationFrame(() => done()));
    while (!decided(effects(false)) && performance.now() - started < silentMs) await pause();
    // The effect under way is let to end, so that its last steps are not taken for the next click's.
    const calm = performance.now();
    let count = -1;
    while (count !== rec.mutations.length && performance.now() - calm < settleMs) {
      count = rec.mutations.length;
      await pause();
    }
    const toast = toastText();
    const seen = effects(true);
    const list = (window as unknown as { __crawlList: (size: number) => Listed[] }).__crawlList;
    return { effects: seen as Effect[], toast, listing: list(listSize) };
  })();
}

/**
 * After a click on the way to some controls: waits until one of them is shown, or until the page,
 * given a slow click's time, has stopped changing without them; tells which controls are shown.
 */
function appear([awaited, listSize, slowMs, quietMs, capMs]: [string[], number, number, number, number]): Promise<Listed[]> {
  const rec = (window as unknown as { __crawl: PageRecord }).__crawl;
  const list = (window as unknown as { __crawlList: (size: number) => Listed[] }).__crawlList;
  const STEP_MS = 50;
  return (async () => {
    const started = performance.now();
    let count = rec.mutations.length;
    let calmSince = started;
    for (;;) {
      const listing = list(listSize);
      const now = performance.now();
      if (listing.some((item) => awaited.includes(item.key))) return listing;
      if (rec.mutations.length !== count) {
        count = rec.mutations.length;
        calmSince = now;
      }
      if ((now - started >= slowMs && now - calmSince >= quietMs) || now - started >= capMs) return listing;
      await new Promise<void>((done) => setTimeout(done, STEP_MS));
    }
  })();
}

/** What lies over a control's centre, for a report on a control that cannot be clicked. */
function coverOf(key: string): string {
  const el = (window as unknown as { __crawl: { els: Map<string, HTMLElement> } }).__crawl.els.get(key);
  const r = el?.getBoundingClientRect();
  const hit = r ? document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) : null;
  return hit ? `${hit.tagName}#${hit.id}.${[...hit.classList].join('.')} in #${hit.closest('[id]')?.id ?? ''}` : 'nothing';
}

/** Writes the table back as it was first, through the page's one way for a whole table written by hand. */
function putTableBack(json: string): void {
  const debug = (window as unknown as { TB: { state: Record<string, unknown>; doSave(): void } }).TB;
  Object.assign(debug.state, JSON.parse(json));
  debug.doSave();
}

/** What leaves the page, counted by the test since the page opened. */
class Outside {
  /** Set once the page is left for another: what comes next is the crawl's own doing. */
  retired = false;
  downloads = 0;
  files = 0;
  navigations = 0;
  popups = 0;
  /** Requests under way: a module or an answer a click waits for. */
  private readonly loading = new Set<Request>();

  watch(context: BrowserContext, page: Page): void {
    page.on('request', (request) => void this.loading.add(request));
    page.on('requestfinished', (request) => void this.loading.delete(request));
    page.on('requestfailed', (request) => void this.loading.delete(request));
    page.on('download', (download) => {
      this.downloads++;
      void download.cancel().catch(() => {});
    });
    page.on('filechooser', () => void this.files++);
    page.on('framenavigated', (frame) => void (frame === page.mainFrame() && this.navigations++));
    // Leaving is what a restore wants; any other question of the browser's own is answered no.
    page.on('dialog', (dialog) => void (dialog.type() === 'beforeunload' ? dialog.accept() : dialog.dismiss()).catch(() => {}));
    context.on('page', (other) => {
      if (other === page || this.retired) return;
      this.popups++;
      void other.close().catch(() => {});
    });
  }

  counts(): number[] {
    return [this.downloads, this.files, this.navigations, this.popups];
  }

  /** Whether requests were under way, waited for until they end (a request that never ends is given the cap). */
  async settled(page: Page, capMs: number): Promise<boolean> {
    if (this.loading.size === 0) return false;
    const started = Date.now();
    while (this.loading.size > 0 && Date.now() - started < capMs && !page.isClosed()) await new Promise((done) => setTimeout(done, 30));
    return true;
  }
}

const OUTSIDE_EFFECTS: Effect[] = ['download', 'file', 'navigation', 'popup'];

export async function prepareContext(context: BrowserContext): Promise<void> {
  await context.addInitScript(recorder, IDLE_FRAME.source);
  // The listing is called from inside the page at the end of each click.
  await context.addInitScript(`window.__crawlList = ${listControls.toString()};`);
}

/** Effects that a toast and the closing of the control's own box make without anything done. */
const onlySaid = (effect: Effect) => effect === 'page' || effect === 'message';

/** Whether a toast claims a change that the click did not make. */
function falseClaim(click: Click): boolean {
  return !!click.toast && CLAIM.test(click.toast) && click.effects.every(onlySaid);
}

/**
 * Clicks every reachable control of the page once (rows of long lists a few times). What a click
 * shows is clicked next; what was shown and closed before its turn is reached again by the way
 * that showed it first (the clicks that opened its panel, from the last one the page still
 * shows), in the page as it is or, failing that, in the page opened afresh on the first table.
 */
export async function crawl(context: BrowserContext, open: () => Promise<Page>, options: CrawlOptions): Promise<CrawlReport> {
  const debug = !!process.env.CRAWL_DEBUG;
  let page = await open();
  let outside = new Outside();
  outside.watch(context, page);
  let noise: string[] = [];
  // Places of the page and counts that change by themselves (clocks, presence, a playing loop).
  const learnNoise = async () => {
    const COUNTS = ['storage', 'sound', 'clipboard', 'network', 'saves'] as const;
    const counts = () => page.evaluate((names) => names.map((name) => (window as unknown as { __crawl: PageRecord }).__crawl[name]), [...COUNTS]);
    await page.waitForTimeout(NOISE_MS);
    await page.evaluate(() => void ((window as unknown as { __crawl: PageRecord }).__crawl.mutations.length = 0));
    const first = await counts();
    await page.waitForTimeout(NOISE_MS);
    const last = await counts();
    const places = await page.evaluate(() => [...new Set((window as unknown as { __crawl: PageRecord }).__crawl.mutations)]);
    noise = [...places, ...COUNTS.filter((_name, i) => first[i] !== last[i])];
    if (debug) console.log(`[crawl] changing by itself: ${noise.join(', ') || 'nothing'}`);
  };
  const ignoreNoise = () =>
    page.evaluate((places) => {
      const rec = (window as unknown as { __crawl: PageRecord }).__crawl;
      for (const place of places) rec.ignore.add(place);
    }, noise);
  await learnNoise();
  await ignoreNoise();

  const clicked = new Set<string>();
  const clicks: Click[] = [];
  // Clicks made on rows of each long list.
  const rowsClicked = new Map<string, number>();
  // Controls seen and not clicked yet, in the order they were seen.
  const waiting = new Set<string>();
  // The click that first showed each control: the last step of the way to it.
  const shownBy = new Map<string, string>();
  // Controls given up, with why.
  const lost = new Map<string, string>();
  // Controls the page could not show again since it was last opened: they wait for it to be opened afresh.
  const deferred = new Set<string>();
  const covered = new Map<string, number>();
  // Controls found covered, for which what covered them was closed with Escape.
  const escaped = new Set<string>();
  const listOf = new Map<string, string>();
  let restores = 0;
  // Clicks (and keys pressed) in this page since it was opened: none, and what it cannot show is not to be shown.
  let history: string[] = [];
  // What had been clicked in the page when each control was first seen there.
  const firstSeen = new Map<string, string[]>();
  const replayed = new Set<string>();
  // The controls shown by the last click that showed some: clicked first.
  let focus = new Set<string>();
  let listing: Listed[] = [];
  let present = new Set<string>();
  const sampledOut = (key: string) => {
    const list = listOf.get(key);
    return !!list && (rowsClicked.get(list) ?? 0) >= LIST_SAMPLE;
  };
  const wantedKey = (key: string) => !clicked.has(key) && !lost.has(key) && !options.skip.test(key) && !sampledOut(key);
  const wanted = (item: Listed) => wantedKey(item.key);
  /** Notes the controls shown now; those just come are put down as shown by the click, if one is given. Tells them. */
  const take = (items: Listed[], by?: string): string[] => {
    const before = present;
    listing = items;
    present = new Set(items.map((item) => item.key));
    for (const item of items) {
      listOf.set(item.key, item.list);
      if (!firstSeen.has(item.key)) firstSeen.set(item.key, [...history]);
      if (wanted(item)) waiting.add(item.key);
    }
    const shown = items.filter((item) => !before.has(item.key)).map((item) => item.key);
    if (by) for (const key of shown) if (!shownBy.has(key) && key !== by) shownBy.set(key, by);
    return shown;
  };
  const listNow = async (by?: string) => take(await page.evaluate(listControls, LIST_SIZE), by);
  const afterQuietClick = async (by?: string) => {
    await page.evaluate(() => new Promise((done) => setTimeout(done, 50)));
    return listNow(by);
  };
  // The last control clicked: what comes in the page unasked was shown by it.
  let last: string | undefined;
  await listNow();
  const original = options.putBack ? await page.evaluate(() => JSON.stringify((window as unknown as { TB: { state: unknown } }).TB.state)) : '';

  const restore = async () => {
    const started = Date.now();
    restores++;
    history = [];
    outside.retired = true;
    page = page.isClosed() ? await open() : await options.restore(page);
    outside = new Outside();
    outside.watch(context, page);
    await ignoreNoise();
    await listNow();
    if (debug) console.log(`[crawl] restored in ${Date.now() - started} ms`);
  };
  /** The clicks that first showed the control, the first of them on a control shown from the start. */
  const wayTo = (key: string): string[] => {
    const way: string[] = [];
    for (let step = shownBy.get(key); step && way.length < MAX_DEPTH && !way.includes(step); step = shownBy.get(step)) way.unshift(step);
    return way;
  };
  /**
   * Shows the control again: clicks the last step of its way that the page shows, then the next,
   * each step twice at most (a second click opens again what a first one closed). Tells the step
   * that failed, and why, when it cannot.
   */
  const reach = async (key: string): Promise<{ step: string; why: string } | null> => {
    const way = wayTo(key);
    const tries = new Map<string, number>();
    for (;;) {
      if (present.has(key)) return null;
      let from = way.length - 1;
      while (from >= 0 && !present.has(way[from]!)) from--;
      if (from < 0) return { step: way[0] ?? key, why: way.length ? `the way to it starts at ${way[0]}, which the page does not show` : 'it was shown from the start and the page does not show it' };
      const step = way[from]!;
      const tried = tries.get(step) ?? 0;
      if (tried >= 2) return { step, why: `${step} does not show it again` };
      tries.set(step, tried + 1);
      let at = await page.evaluate(locate, step);
      if (at && !at.reachable) {
        // What covers it is closed as a user closes a window or a panel.
        await page.keyboard.press('Escape');
        history.push(ESCAPE);
        take(await page.evaluate(appear, [[], LIST_SIZE, 0, SETTLE_MS, REVEAL_CAP_MS] as [string[], number, number, number, number]));
        at = await page.evaluate(locate, step);
      }
      if (!at?.reachable) return { step, why: `${step} is ${at ? `covered by ${await page.evaluate(coverOf, step)}` : 'gone'}` };
      if (debug) console.log(`[crawl]   way: ${step}`);
      await page.mouse.click(at.x, at.y);
      history.push(step);
      const awaited: [string[], number, number, number, number] = [[...way.slice(from + 1), key], LIST_SIZE, REVEAL_MS, SETTLE_MS, REVEAL_CAP_MS];
      let shown = await page.evaluate(appear, awaited);
      if (!shown.some((item) => awaited[0].includes(item.key)) && (await outside.settled(page, REVEAL_CAP_MS))) shown = await page.evaluate(appear, awaited);
      take(shown, step);
      last = step;
    }
  };

  /** Makes again, in a page just opened, the clicks made before the control was first seen, until it is shown. */
  const replay = async (key: string): Promise<{ step: string; why: string } | null> => {
    for (const step of firstSeen.get(key) ?? []) {
      if (present.has(key)) return null;
      if (step === ESCAPE) await page.keyboard.press('Escape');
      else {
        const at = await page.evaluate(locate, step);
        if (!at?.reachable) continue;
        await page.mouse.click(at.x, at.y);
      }
      history.push(step);
      take(await page.evaluate(appear, [[key], LIST_SIZE, 0, SETTLE_MS, REVEAL_CAP_MS] as [string[], number, number, number, number]));
    }
    return present.has(key) ? null : { step: key, why: `neither the way that showed it nor the clicks made before it was first seen show it again` };
  };

  for (;;) {
    const candidates = listing.filter((item) => wanted(item) && !deferred.has(item.key));
    const next = pick(candidates.map((item) => item.key), focus);
    if (!next) {
      const key = [...waiting].find((k) => wantedKey(k) && !deferred.has(k));
      if (key) {
        if (debug) console.log(`[crawl] back to ${key}`);
        if (rowOf(key) !== key && [...clicked].some((other) => rowOf(other) === rowOf(key))) {
          // A row of a list another row of which was clicked: the same control, not worth a new page.
          lost.set(key, 'another row of its list was clicked');
          continue;
        }
        const fresh = history.length === 0;
        let failed = await reach(key);
        if (failed && fresh && !replayed.has(key)) {
          // The way is not that one (what showed it came late, after another click): the crawl's own
          // clicks up to the control's first sight are made again in the page opened afresh.
          if (debug) console.log(`[crawl]   failed: ${failed.why}; clicked again from the start`);
          replayed.add(key);
          await restore();
          failed = await replay(key);
        }
        if (!failed) {
          focus = new Set([...waiting].filter((k) => present.has(k) && shownBy.get(k) === shownBy.get(key)));
          continue;
        }
        if (debug) console.log(`[crawl]   failed: ${failed.why}`);
        // What goes the same way fails with it: given up in a page just opened, else left for one.
        const alike = [...waiting].filter((k) => wantedKey(k) && (k === key || k === failed.step || wayTo(k).includes(failed.step)));
        for (const k of alike) {
          if (fresh) lost.set(k, failed.why);
          else deferred.add(k);
        }
        continue;
      }
      if (deferred.size === 0) break;
      if (restores >= MAX_RESTORES) {
        for (const k of deferred) lost.set(k, `not shown again before the crawl's ${MAX_RESTORES} reopenings were spent`);
        break;
      }
      deferred.clear();
      await restore();
      continue;
    }
    const t0 = Date.now();
    const at = await page.evaluate(locate, next);
    if (!at) {
      // Gone since the page was listed: the page is listed again, what came in its place put down as shown by the last click.
      if (debug) console.log(`[crawl] gone: ${next}`);
      const shown = await listNow(last);
      if (shown.length) focus = new Set(shown);
      continue;
    }
    if (!at.reachable) {
      // Something came over it since the page was listed: what came is clicked first.
      const shown = await listNow(last);
      if (shown.length) {
        focus = new Set(shown);
        continue;
      }
      // Something open covers it: closed as a user closes it, once; else the control waits for the
      // page opened afresh, and covered there too, it is given up.
      const cover = await page.evaluate(coverOf, next);
      if (debug) console.log(`[crawl] covered: ${next} under ${cover}`);
      if (!escaped.has(next)) {
        escaped.add(next);
        await page.keyboard.press('Escape');
        history.push(ESCAPE);
        take(await page.evaluate(appear, [[], LIST_SIZE, 0, SETTLE_MS, REVEAL_CAP_MS] as [string[], number, number, number, number]));
        continue;
      }
      covered.set(next, (covered.get(next) ?? 0) + 1);
      if ((covered.get(next) ?? 0) >= 2) lost.set(next, `covered by ${cover}`);
      else deferred.add(next);
      continue;
    }
    await page.evaluate(arm, next);
    const t1 = Date.now();
    const outBefore = outside.counts();
    const navigationsBefore = outside.navigations;
    await page.mouse.click(at.x, at.y);
    history.push(next);
    last = next;
    const t2 = Date.now();
    const settling = () => page.evaluate(settle, [next, SILENT_MS, SETTLE_MS, CLAIM.source, LIST_SIZE] as [string, number, number, string, number]).catch(() => null);
    let settled = await settling();
    // A module or an answer still on its way: its effects belong to this click, counted again once it came.
    if (settled && (await outside.settled(page, REVEAL_CAP_MS))) settled = await settling();
    const outAfter = outside.counts();
    const effects = settled?.effects ?? ['navigation'];
    OUTSIDE_EFFECTS.forEach((name, i) => outAfter[i] !== outBefore[i] && !effects.includes(name) && effects.push(name));
    const click: Click = { key: next, effects, toast: settled?.toast ?? '' };
    clicked.add(next);
    waiting.delete(next);
    clicks.push(click);
    const row = listOf.get(next);
    if (row) rowsClicked.set(row, (rowsClicked.get(row) ?? 0) + 1);
    if (debug) console.log(`[crawl] ${[t1 - t0, t2 - t1, Date.now() - t2].join('/')} ${next} → ${effects.join(',') || 'nothing'}${click.toast ? ` «${click.toast}»` : ''}`);
    if (!settled || outside.navigations !== navigationsBefore || page.isClosed()) {
      // Away from the table: back to it, in a page watched afresh.
      await restore();
      continue;
    }
    const before = present;
    let shown = take(settled.listing, next);
    if (original && effects.includes('table')) {
      // Controls gone and none come in their place: the click took away what they stood for.
      const gone = [...before].some((key) => !present.has(key) && waiting.has(key));
      if (gone && [...present].every((key) => before.has(key))) {
        await page.evaluate(putTableBack, original);
        shown = [...shown, ...(await afterQuietClick())];
        if (debug) console.log('[crawl] table written back');
      }
    }
    if (shown.length) focus = new Set(shown);
  }
  const missed = [...lost].filter(([key]) => !clicked.has(key) && !sampledOut(key));
  // The same control under another text (not one of rows told apart by ids the page made up), or on another row of its list.
  const twinOf = (key: string) => {
    const self = identity(key);
    return [...clicked].find((other) => (self && !self.includes('=*]') && identity(other) === self) || rowOf(other) === rowOf(key));
  };
  return {
    clicks,
    silent: clicks.filter((c) => c.effects.length === 0).map((c) => c.key),
    falseClaims: clicks.filter(falseClaim).map((c) => `${c.key} → ${c.toast}`),
    unreachable: missed.filter(([key]) => !twinOf(key)).map(([key, why]) => ({ key, why })),
    clickedAs: missed.filter(([key]) => twinOf(key)).map(([key]) => `${key} → ${twinOf(key)}`),
    restores,
  };
}

/** A control's key without its text, when an id or data names it without the text (a dialog's button keeps its dialog). */
function identity(key: string): string | undefined {
  const [, named, dialog = ''] = /^(.*?) "[^"]*"(\{.*\})?$/.exec(key) ?? [];
  return named && /[#[]/.test(named.replace(/^#\S+ /, '')) ? named + dialog : undefined;
}

/** A control's key with the values of its data left out: the same for each row of a list. */
const rowOf = (key: string) => key.replace(/(\[data-[^=\]]+=)[^\]]*\]/g, '$1*]');

/** The next control: one just shown first, the ones that close their box last. */
function pick(open: string[], focus: Set<string>): string | undefined {
  const order = (key: string) => (focus.has(key) ? 0 : 2) + (CLOSER.test(key) ? 1 : 0);
  let best: string | undefined;
  for (const key of open) if (best === undefined || order(key) < order(best)) best = key;
  return best;
}
