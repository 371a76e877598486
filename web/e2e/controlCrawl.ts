// Clicks every control a table page shows and records what each click did. The page is watched
// from inside (its DOM, storage, sound and clipboard, through hooks installed before it loads) and
// from outside (requests, socket frames, downloads, file choosers, navigation). A control that
// opens something is followed into it; the table is put back when the next control is gone.
import type { BrowserContext, Page } from 'playwright-core';

/** How long a click has to show an effect; the wait ends at the first one. */
const SETTLE_MS = 1500;
const POLL_MS = 50;
/** Longest wait for the page to be quiet before a click, so that it is not given the last one's effects. */
const QUIET_MS = 400;
/** Rows of one list beyond this count are the same control many times: only the first few are clicked. */
/** How long the page is watched alone to learn what changes by itself. */
const NOISE_MS = 600;
const LIST_SIZE = 12;
const LIST_SAMPLE = 4;
/** Playwright's own frames would never come from the page's code; heartbeats come whenever they like. */
const IDLE_FRAME = /heartbeat|phx_reply/;
/** Toast words that say the table or the page changed. */
const CLAIM = /effacée?s?|supprimée?s?|ajoutée?s?|enregistrée?s?|retirée?s?|vidée?s?|importée?s?|réinitialisée?s?|créée?s?|copiée?s?|restaurée?s?/i;

export type Effect = 'message' | 'page' | 'table' | 'view' | 'storage' | 'network' | 'sound' | 'clipboard' | 'download' | 'file' | 'navigation' | 'popup';

export interface Click {
  key: string;
  effects: Effect[];
  toast: string;
  /** Why the click could not be made, if it could not. */
  unreachable?: string;
}

export interface CrawlReport {
  clicks: Click[];
  /** Controls that showed no effect. */
  silent: string[];
  /** Toasts that claimed a change while nothing else changed: "key → text". */
  falseClaims: string[];
  unreachable: string[];
}

export interface CrawlOptions {
  /** Puts the table back as it was and reopens the page on it. */
  restore(page: Page): Promise<void>;
  /** Controls clicked by no one: the ones that would end the session or the campaign. */
  skip: RegExp;
}

interface Listed {
  key: string;
  x: number;
  y: number;
  /** The element found at its centre is the control or inside it. */
  reachable: boolean;
}

interface Snapshot {
  mutations: string[];
  storage: number;
  sound: number;
  clipboard: number;
  table: string;
  view: string;
  toast: string;
  toastShown: number;
}

/** Installed before the page's own scripts: counts what the page does. */
function recorder(): void {
  const rec = { mutations: [] as string[], storage: 0, sound: 0, clipboard: 0, toastShown: 0, ignore: new Set<string>() };
  Object.assign(window, { __crawl: rec });
  const where = (node: Node): string => {
    const el = node instanceof Element ? node : node.parentElement;
    const anchor = el?.closest('[id]');
    return anchor ? `#${anchor.id}` : (el?.tagName ?? '?');
  };
  new MutationObserver((records) => {
    for (const r of records) {
      const at = where(r.target);
      if (at === '#toast') {
        if (r.type === 'attributes' && r.attributeName === 'hidden' && !(r.target as HTMLElement).hidden) rec.toastShown++;
        if (r.type === 'childList' || r.type === 'characterData') rec.toastShown++;
        continue;
      }
      if (r.type === 'attributes' && r.attributeName === 'data-crawl') continue;
      if (!rec.ignore.has(at)) rec.mutations.push(at);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  const count = (field: 'storage' | 'sound' | 'clipboard', proto: object | undefined, names: string[]) => {
    if (!proto) return;
    for (const name of names) {
      const own = Object.getOwnPropertyDescriptor(proto, name);
      if (!own || typeof own.value !== 'function') continue;
      const original = own.value as (...args: unknown[]) => unknown;
      Object.defineProperty(proto, name, {
        ...own,
        value: function (this: unknown, ...args: unknown[]) {
          rec[field]++;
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
}

/** The page's controls as a user can see and reach them, each with a key stable across reloads. */
function listControls([listSize, listSample]: [number, number]): Listed[] {
  const SELECTOR = 'button, a[href], summary, [role=button], [role=tab], [role=menuitem], [role=switch], input[type=checkbox], input[type=radio], label[for]';
  const textOf = (el: Element) =>
    (el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent || '').replace(/\s+/g, ' ').replace(/\d+/g, '#').trim().slice(0, 40);
  const dataOf = (el: Element) =>
    [...el.attributes].filter((a) => a.name.startsWith('data-') && a.name !== 'data-crawl').map((a) => `[${a.name}=${a.value}]`).join('');
  const candidates = [...document.querySelectorAll<HTMLElement>(SELECTOR)].filter((el) => {
    if (el instanceof HTMLLabelElement && !(document.getElementById(el.htmlFor) instanceof HTMLInputElement)) return false;
    if (el.matches(':disabled') || el.closest('[aria-disabled="true"], [inert]')) return false;
    // A control inside another is reached through that one.
    if (el.parentElement?.closest(SELECTOR) && !(el.parentElement.closest(SELECTOR) instanceof HTMLLabelElement)) return false;
    if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return false;
    const r = el.getBoundingClientRect();
    return r.width > 1 && r.height > 1;
  });
  const shapes = new Map<string, number>();
  const listed: Listed[] = [];
  for (const el of candidates) {
    const anchor = el.parentElement?.closest('[id]');
    const context = el.closest('#confirmBox') ? `{${document.querySelector('#cTitle')?.textContent ?? ''}}` : '';
    const shape = `${anchor ? `#${anchor.id}` : ''}>${el.tagName.toLowerCase()}.${[...el.classList].sort().join('.')}${[...el.attributes].filter((a) => a.name.startsWith('data-')).map((a) => a.name).join(',')}`;
    const seen = (shapes.get(shape) ?? 0) + 1;
    shapes.set(shape, seen);
    const type = el instanceof HTMLInputElement ? `[type=${el.type}]` : '';
    const key = `${anchor ? `#${anchor.id} ` : ''}${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${type}${dataOf(el)} "${textOf(el)}"${context}`;
    listed.push({ key, x: 0, y: 0, reachable: true, shape, seen } as Listed & { shape: string; seen: number });
    (el as HTMLElement & { crawlKey?: string }).crawlKey = key;
  }
  const sizes = new Map<string, number>();
  for (const item of listed as (Listed & { shape: string })[]) sizes.set(item.shape, (sizes.get(item.shape) ?? 0) + 1);
  return (listed as (Listed & { shape: string; seen: number })[])
    .filter((item) => (sizes.get(item.shape) ?? 0) <= listSize || item.seen <= listSample)
    .map(({ key }) => ({ key, x: 0, y: 0, reachable: true }));
}

/** Scrolls the control into view and tells where to click it, if it is still there and not covered. */
function locate(key: string): { x: number; y: number; reachable: boolean; checked: boolean } | null {
  const el = [...document.querySelectorAll<HTMLElement>('*')].find((e) => (e as HTMLElement & { crawlKey?: string }).crawlKey === key);
  if (!el || !el.isConnected || !el.checkVisibility()) return null;
  el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const r = el.getBoundingClientRect();
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  const hit = document.elementFromPoint(x, y);
  const label = el instanceof HTMLLabelElement ? document.getElementById(el.htmlFor) : null;
  const box = el instanceof HTMLInputElement ? el : el.querySelector('input');
  return { x, y, reachable: !!hit && (el.contains(hit) || hit === label), checked: !!box?.checked };
}

function snapshot(full: boolean): Snapshot {
  const rec = (window as unknown as { __crawl: { mutations: string[]; storage: number; sound: number; clipboard: number; toastShown: number } }).__crawl;
  const seam = (window as unknown as { __tbTest?: { state?: unknown; ui?: unknown } }).__tbTest;
  const serialize = (value: unknown) => {
    const seen = new WeakSet<object>();
    try {
      return JSON.stringify(value, (_k, v: unknown) => {
        if (typeof v === 'function' || v instanceof Node || v instanceof HTMLCanvasElement) return undefined;
        if (v && typeof v === 'object') {
          if (seen.has(v)) return undefined;
          seen.add(v);
        }
        return v;
      });
    } catch {
      return '';
    }
  };
  const toast = document.querySelector<HTMLElement>('#toast');
  return {
    mutations: rec.mutations.slice(),
    storage: rec.storage,
    sound: rec.sound,
    clipboard: rec.clipboard,
    table: full ? (serialize(seam?.state) ?? '') : '',
    view: full ? (serialize(seam?.ui) ?? '') : '',
    toast: toast && !toast.hidden ? (toast.textContent ?? '') : '',
    toastShown: rec.toastShown,
  };
}

function resetMutations(): number {
  const rec = (window as unknown as { __crawl: { mutations: string[] } }).__crawl;
  const n = rec.mutations.length;
  rec.mutations.length = 0;
  return n;
}

/** Mutation places that change by themselves (clocks, presence) are no sign of a click. */
function ignorePlaces(places: string[]): void {
  const rec = (window as unknown as { __crawl: { ignore: Set<string> } }).__crawl;
  for (const place of places) rec.ignore.add(place);
}

/** What the page does outside itself, counted by the test since the page opened. */
class Outside {
  requests = 0;
  frames = 0;
  downloads = 0;
  files = 0;
  navigations = 0;
  popups = 0;

  watch(context: BrowserContext, page: Page): void {
    page.on('request', (request) => {
      if (['fetch', 'xhr', 'document'].includes(request.resourceType()) && request.frame() === page.mainFrame()) this.requests++;
    });
    page.on('websocket', (socket) => socket.on('framesent', (frame) => void (IDLE_FRAME.test(String(frame.payload)) || this.frames++)));
    page.on('download', (download) => {
      this.downloads++;
      void download.cancel().catch(() => {});
    });
    page.on('filechooser', () => void this.files++);
    page.on('framenavigated', (frame) => void (frame === page.mainFrame() && this.navigations++));
    // Leaving is what a restore wants; any other question of the browser's own is answered no.
    page.on('dialog', (dialog) => void (dialog.type() === 'beforeunload' ? dialog.accept() : dialog.dismiss()).catch(() => {}));
    context.on('page', (other) => {
      if (other === page) return;
      this.popups++;
      void other.close().catch(() => {});
    });
  }

  counts(): number[] {
    return [this.requests + this.frames, this.downloads, this.files, this.navigations, this.popups];
  }
}

export async function prepareContext(context: BrowserContext): Promise<void> {
  await context.addInitScript(recorder);
}

/** Waits until the page has stopped changing by itself (bounded), then forgets what it did. */
function quiet(page: Page): Promise<void> {
  return page.evaluate(
    ([limit, step]) =>
      new Promise<void>((done) => {
        const rec = (window as unknown as { __crawl: { mutations: string[] } }).__crawl;
        const started = performance.now();
        const check = () => {
          const still = rec.mutations.length === 0;
          rec.mutations.length = 0;
          if (still || performance.now() - started > limit) done();
          else setTimeout(check, step);
        };
        setTimeout(check, step);
      }),
    [QUIET_MS, POLL_MS] as const,
  );
}

function effectsBetween(before: Snapshot, after: Snapshot, outBefore: number[], outAfter: number[]): Effect[] {
  const effects: Effect[] = [];
  if (after.mutations.length > 0) effects.push('page');
  if (after.toastShown !== before.toastShown) effects.push('message');
  if (after.table !== before.table) effects.push('table');
  if (after.view !== before.view) effects.push('view');
  if (after.storage !== before.storage) effects.push('storage');
  if (after.sound !== before.sound) effects.push('sound');
  if (after.clipboard !== before.clipboard) effects.push('clipboard');
  const names: Effect[] = ['network', 'download', 'file', 'navigation', 'popup'];
  names.forEach((name, i) => outAfter[i] !== outBefore[i] && effects.push(name));
  return effects;
}

/** Clicks the control and waits, bounded, for its first effect. */
async function clickAndWatch(page: Page, outside: Outside, key: string): Promise<Click> {
  const at = await page.evaluate(locate, key);
  if (!at) return { key, effects: [], toast: '', unreachable: 'gone' };
  if (!at.reachable) return { key, effects: [], toast: '', unreachable: 'covered' };
  // Hovering first, so that what a hover shows is not taken for the click's effect.
  await page.mouse.move(at.x, at.y);
  await quiet(page);
  const before = await page.evaluate(snapshot, true);
  const outBefore = outside.counts();
  await page.mouse.click(at.x, at.y);
  let effects: Effect[] = [];
  let toast = '';
  let last: Snapshot | null = null;
  for (let waited = 0; waited < SETTLE_MS; waited += POLL_MS) {
    await page.waitForTimeout(POLL_MS).catch(() => {});
    last = await page.evaluate(snapshot, false).catch(() => null);
    if (!last) return { key, effects: ['navigation'], toast };
    if (last.toastShown !== before.toastShown) toast = last.toast;
    effects = effectsBetween({ ...before, table: '', view: '' }, last, outBefore, outside.counts());
    // A toast that claims a change is judged only once the change had its time to come.
    if (effects.length > 0 && !(toast && CLAIM.test(toast) && effects.every(onlySaid))) return { key, effects, toast };
  }
  // The table and the view are compared once the wait is over: reading them costs too much to poll.
  const after = await page.evaluate(snapshot, true).catch(() => last);
  if (after) effects = effectsBetween(before, after, outBefore, outside.counts());
  // A box that changes its tick changes the page, though no attribute says so.
  const now = await page.evaluate(locate, key).catch(() => null);
  if (now && now.checked !== at.checked && !effects.includes('page')) effects.push('page');
  return { key, effects, toast };
}

/** Whether a toast claims a change that the click did not make. */
function falseClaim(click: Click): boolean {
  if (!click.toast || !CLAIM.test(click.toast)) return false;
  return click.effects.every(onlySaid);
}

/** Effects that a toast and the closing of the control's own box make without anything done. */
const onlySaid = (effect: Effect) => effect === 'page' || effect === 'message';

/**
 * Clicks every reachable control of the page once (rows of long lists a few times), following
 * each control that shows new ones. The page is restored when what comes next is no longer there.
 */
export async function crawl(context: BrowserContext, open: () => Promise<Page>, options: CrawlOptions): Promise<CrawlReport> {
  let page = await open();
  let outside = new Outside();
  outside.watch(context, page);
  const debug = !!process.env.CRAWL_DEBUG;
  const clicked = new Set<string>();
  const clicks: Click[] = [];
  // Paths of clicks from the restored page, each leading to controls still to click.
  const paths: { steps: string[]; revealed: string[] }[] = [{ steps: [], revealed: [] }];
  const learnNoise = async () => {
    await page.evaluate(resetMutations);
    await page.waitForTimeout(NOISE_MS);
    const noisy = await page.evaluate(() => (window as unknown as { __crawl: { mutations: string[] } }).__crawl.mutations.slice());
    await page.evaluate(ignorePlaces, [...new Set(noisy)]);
  };
  const reopen = async (path: string[]): Promise<boolean> => {
    const started = Date.now();
    await options.restore(page);
    await learnNoise();
    if (debug) console.log(`[crawl] restored in ${Date.now() - started} ms for ${path.join(' / ') || 'the page'}`);
    // A step that the restored page does not offer is passed over: only the last one must be there.
    let reached = true;
    for (const step of path) {
      await page.evaluate(listControls, [LIST_SIZE, LIST_SAMPLE] as [number, number]);
      const at = await page.evaluate(locate, step);
      reached = !!at?.reachable;
      if (!at?.reachable) continue;
      await page.mouse.click(at.x, at.y);
      await quiet(page);
    }
    if (debug && !reached) console.log(`[crawl] could not reach ${path.join(' / ')}`);
    return reached;
  };
  await learnNoise();
  const missed = new Map<string, string>();
  let fresh = true;
  while (paths.length > 0) {
    const { steps: path, revealed } = paths.shift()!;
    if (!fresh && revealed.every((key) => clicked.has(key))) continue;
    if (!fresh && !(await reopen(path))) continue;
    fresh = false;
    // Controls covered or gone at their turn wait for the page to be put back once more.
    const deferred = new Set<string>();
    let progressed = false;
    // The clicks since the restore that opened what is still open: the way back to this page.
    let trail: { key: string; revealed: string[] }[] = path.map((key) => ({ key, revealed: [] }));
    for (;;) {
      const listed = await page.evaluate(listControls, [LIST_SIZE, LIST_SAMPLE] as [number, number]);
      const next = listed.find((c) => !clicked.has(c.key) && !deferred.has(c.key) && !options.skip.test(c.key));
      if (!next) {
        if (deferred.size === 0 || !progressed || !(await reopen(path))) break;
        deferred.clear();
        progressed = false;
        trail = path.map((key) => ({ key, revealed: [] }));
        continue;
      }
      const keysBefore = new Set(listed.map((c) => c.key));
      const navigationsBefore = outside.navigations;
      const click = await clickAndWatch(page, outside, next.key);
      if (click.unreachable) {
        deferred.add(next.key);
        missed.set(next.key, click.unreachable);
        continue;
      }
      clicked.add(next.key);
      missed.delete(next.key);
      clicks.push(click);
      progressed = true;
      if (debug) console.log(`[crawl] ${new Date().toISOString().slice(14, 23)} ${path.length} ${next.key} → ${click.effects.join(',') || 'nothing'}${click.toast ? ` «${click.toast}»` : ''}`);
      if (outside.navigations !== navigationsBefore || page.isClosed()) {
        // Away from the table: back to the path, in a page watched afresh.
        if (page.isClosed()) {
          page = await open();
          outside = new Outside();
          outside.watch(context, page);
        }
        if (!(await reopen(path))) break;
        continue;
      }
      const after = await page.evaluate(listControls, [LIST_SIZE, LIST_SAMPLE] as [number, number]).catch(() => []);
      const present = new Set(after.map((c) => c.key));
      trail = trail.filter((step) => step.revealed.length === 0 || step.revealed.some((key) => present.has(key)));
      const shown = after.filter((c) => !keysBefore.has(c.key) && !options.skip.test(c.key)).map((c) => c.key);
      if (shown.some((key) => !clicked.has(key))) paths.push({ steps: [...trail.map((step) => step.key), next.key], revealed: shown.filter((key) => !clicked.has(key)) });
      if (shown.length > 0) trail.push({ key: next.key, revealed: shown });
    }
  }
  const describe = (c: Click) => c.key;
  return {
    clicks,
    silent: clicks.filter((c) => !c.unreachable && c.effects.length === 0).map(describe),
    falseClaims: clicks.filter(falseClaim).map((c) => `${c.key} → ${c.toast}`),
    unreachable: [...missed].filter(([key]) => !clicked.has(key)).map(([key, why]) => `${key} (${why})`),
  };
}
