// Clicks every control a table page shows and records what each click did. The page watches
// itself through hooks installed before it loads (its DOM, storage, saves, requests, sound and
// clipboard) and the test watches what leaves it (downloads, file choosers, navigation, windows).
// A control that opens something is followed into it at once; what it opened is reopened by
// clicking the way there again, and the table is put back only when that way is gone.
import type { BrowserContext, Page } from 'playwright-core';

/** How long a click that shows nothing yet is given before it counts as doing nothing. */
const SILENT_MS = 450;
/** Longest wait for the page to stop changing after a click's first effect. */
const SETTLE_MS = 300;
/** How long the page is watched alone to learn what changes by itself. */
const NOISE_MS = 600;
/** Rows of one list beyond this count are the same control many times: only the first few are clicked. */
const LIST_SIZE = 5;
const LIST_SAMPLE = 3;
/** Longest chain of clicks followed back to show a control again. */
const MAX_DEPTH = 6;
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
  /** Controls seen but never clicked: covered at their turn, or not shown again by the way that showed them. */
  unreachable: string[];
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
  const dataOf = (el: Element) =>
    [...el.attributes].filter((a) => a.name.startsWith('data-')).map((a) => `[${a.name}=${a.value}]`).join('');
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

  watch(context: BrowserContext, page: Page): void {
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
 * shows is clicked next; what was shown and closed before its turn is reached again by the click
 * that showed it (and the one that showed that one), on the table put back if need be.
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
  // The click that first showed each control.
  const shownBy = new Map<string, string>();
  const lost = new Set<string>();
  // Controls that could not be shown again since the last restore, and those already retried after one.
  const deferred = new Set<string>();
  const retried = new Set<string>();
  const covered = new Map<string, number>();
  const listOf = new Map<string, string>();
  let restores = 0;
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
  const take = (items: Listed[]) => {
    listing = items;
    present = new Set(items.map((item) => item.key));
    for (const item of items) {
      listOf.set(item.key, item.list);
      if (wanted(item)) waiting.add(item.key);
    }
  };
  const listNow = async () => take(await page.evaluate(listControls, LIST_SIZE));
  const afterQuietClick = async () => {
    await page.evaluate(() => new Promise((done) => setTimeout(done, 50)));
    await listNow();
  };
  await listNow();
  const original = options.putBack ? await page.evaluate(() => JSON.stringify((window as unknown as { TB: { state: unknown } }).TB.state)) : '';

  const restore = async () => {
    const started = Date.now();
    restores++;
    outside.retired = true;
    page = page.isClosed() ? await open() : await options.restore(page);
    outside = new Outside();
    outside.watch(context, page);
    await ignoreNoise();
    await listNow();
    if (debug) console.log(`[crawl] restored in ${Date.now() - started} ms`);
  };
  /** Shows the control by clicking what showed it, itself shown the same way if need be. */
  const reach = async (key: string, depth = 0): Promise<boolean> => {
    if (present.has(key)) return true;
    const opener = shownBy.get(key);
    if (!opener || depth > MAX_DEPTH || !(await reach(opener, depth + 1))) return false;
    const at = await page.evaluate(locate, opener);
    if (!at?.reachable) return false;
    await page.mouse.click(at.x, at.y);
    await afterQuietClick();
    return present.has(key);
  };

  for (;;) {
    const candidates = listing.filter((item) => wanted(item) && !deferred.has(item.key));
    const next = pick(candidates.map((item) => item.key), focus);
    if (!next) {
      const key = [...waiting].find((k) => wantedKey(k) && !deferred.has(k));
      if (key) {
        if (debug) console.log(`[crawl] back to ${key}`);
        if (await reach(key)) focus = new Set([...waiting].filter((k) => present.has(k) && shownBy.get(k) === shownBy.get(key)));
        else if (retried.has(key)) lost.add(key);
        else deferred.add(key);
        continue;
      }
      if (deferred.size === 0) break;
      // What could not be shown again is tried once more on the table as it was.
      for (const k of deferred) retried.add(k);
      deferred.clear();
      await restore();
      continue;
    }
    const t0 = Date.now();
    const at = await page.evaluate(locate, next);
    if (!at?.reachable) {
      // Something open covers it: it waits for its turn to be shown again; twice covered, it is given up.
      if (debug) console.log(`[crawl] covered: ${next} under ${await page.evaluate(coverOf, next)}`);
      covered.set(next, (covered.get(next) ?? 0) + 1);
      if ((covered.get(next) ?? 0) >= 2) lost.add(next);
      else deferred.add(next);
      continue;
    }
    await page.evaluate(arm, next);
    const t1 = Date.now();
    const outBefore = outside.counts();
    const navigationsBefore = outside.navigations;
    await page.mouse.click(at.x, at.y);
    const t2 = Date.now();
    const settled = await page.evaluate(settle, [next, SILENT_MS, SETTLE_MS, CLAIM.source, LIST_SIZE] as [string, number, number, string, number]).catch(() => null);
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
    take(settled.listing);
    if (original && effects.includes('table')) {
      // Controls gone and none come in their place: the click took away what they stood for.
      const gone = [...before].some((key) => !present.has(key) && waiting.has(key));
      if (gone && [...present].every((key) => before.has(key))) {
        await page.evaluate(putTableBack, original);
        await afterQuietClick();
        if (debug) console.log('[crawl] table written back');
      }
    }
    const shown = listing.filter((item) => !before.has(item.key)).map((item) => item.key);
    if (shown.length === 0) continue;
    for (const key of shown) if (!shownBy.has(key) && key !== next) shownBy.set(key, next);
    focus = new Set(shown);
  }
  return {
    clicks,
    silent: clicks.filter((c) => c.effects.length === 0).map((c) => c.key),
    falseClaims: clicks.filter(falseClaim).map((c) => `${c.key} → ${c.toast}`),
    unreachable: [...lost].filter((key) => !clicked.has(key) && !sampledOut(key)),
    restores,
  };
}

/** The next control: one just shown first, the ones that close their box last. */
function pick(open: string[], focus: Set<string>): string | undefined {
  const order = (key: string) => (focus.has(key) ? 0 : 2) + (CLOSER.test(key) ? 1 : 0);
  let best: string | undefined;
  for (const key of open) if (best === undefined || order(key) < order(best)) best = key;
  return best;
}
