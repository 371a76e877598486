// Visual effects between a game master and two players on our own server: lasting zones reach
// everyone through the game master, a forged removal changes nothing, and absurd sizes sent by a
// peer never stall the pages that receive them.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { User } from '../../server/conformance/clients';
import { meanBoardColour, pngFile } from './fixture';
import { openTablePage, startRealServer, type RealServer } from './real-server';

interface SeamToken {
  id: number;
  auraR?: number;
  auraC?: string;
  fx?: string[];
  img?: string | null;
  imgSrc?: string | null;
  crop?: { sx: number; sy: number; sw: number };
}

interface Seam {
  state: { marks: { id?: string; kind?: string; owner?: string | null }[]; tokens: SeamToken[] };
  routines: {
    broadcast(event: string, payload: unknown): void;
    doSave(): void;
    openCropper(token: SeamToken, image: HTMLImageElement, source: string, crop: null, isNew: boolean): void;
    recropPortrait(token: SeamToken): void;
  };
  ui: { view: { x: number; y: number; s: number } };
}

type SeamWindow = { __tbTest: Seam };


/** How long a busy test machine alone can stall a page; a page that draws or fills an absurd size stalls for seconds. */
const LOADED_MACHINE_STALL_MS = 250;

const zonesOf = (page: Page) =>
  page.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.marks.filter((m) => m.kind === 'vfx').map((m) => `${m.id}:${m.owner}`));

const send = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => (window as unknown as SeamWindow).__tbTest.routines.broadcast(e as string, p), [event, payload] as const);

/** The longest task that held the page's main thread (and so its frames) over a span, in ms; 0 for none over 50 ms. */
const longestTask = (page: Page, ms: number) =>
  page.evaluate(
    (span) =>
      new Promise<number>((done) => {
        let worst = 0;
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) worst = Math.max(worst, entry.duration);
        });
        observer.observe({ type: 'longtask' });
        setTimeout(() => {
          observer.disconnect();
          done(worst);
        }, span);
      }),
    ms,
  );

/** The median time between the page's animation frames over `ms`: a stray pause of the collector weighs nothing. */
const medianFrameGap = (page: Page, ms: number) =>
  page.evaluate(
    (span) =>
      new Promise<number>((done) => {
        const gaps: number[] = [];
        let last = 0;
        const end = performance.now() + span;
        const tick = (time: number) => {
          if (last) gaps.push(time - last);
          last = time;
          if (time < end) requestAnimationFrame(tick);
          else done(gaps.sort((a, b) => a - b)[gaps.length >> 1] ?? span);
        };
        requestAnimationFrame(tick);
      }),
    ms,
  );

describe('visual effects online', () => {
  let server: RealServer;
  let gm: User;
  let ana: User;
  let bert: User;
  let gmPage: Page;
  let anaPage: Page;
  let bertPage: Page;
  let campaign: string;
  const contexts: BrowserContext[] = [];

  /**
   * An event sent straight over the channel, as a hostile client may on our server: the page's own
   * road, the backend's procedure, refuses payloads above its cap.
   */
  const sendDirect = async (user: User, event: string, payload: unknown) => {
    const channel = user.client.channel(`camp:${campaign}`, { config: { broadcast: { self: false }, private: true } });
    await new Promise<void>((done) => channel.subscribe((status) => status === 'SUBSCRIBED' && done()));
    await channel.send({ type: 'broadcast', event, payload });
    await user.client.removeChannel(channel);
  };

  beforeAll(async () => {
    server = await startRealServer();
    [gm, ana, bert] = await Promise.all([server.newUser('Maud'), server.newUser('Ana'), server.newUser('Bert')]);
    campaign = await server.newCampaign(gm, 'Les Brumes');
    const { data } = await gm.client.from('campaigns').select('invite').eq('id', campaign).single();
    for (const player of [ana, bert]) await player.client.rpc('join_campaign', { code: (data as { invite: string }).invite });
    contexts.push(await server.contextAs(gm), await server.contextAs(ana), await server.contextAs(bert));
    gmPage = await openTablePage(contexts[0], `${server.url}/?c=${campaign}`);
    await gmPage.locator('#syncState', { hasText: 'Partie enregistrée' }).waitFor();
    await gmPage.evaluate(([a]) => {
      const s = (window as unknown as SeamWindow).__tbTest;
      Object.assign(s.state, { fog: false, lights: false });
      s.state.tokens.push({ id: 31, name: 'Ana', owner: a, x: 4, y: 4, size: 1, color: '#2f5aa8', hp: 8, max: 8 } as never);
      s.routines.doSave();
    }, [ana.id] as const);
    anaPage = await openTablePage(contexts[1], `${server.url}/?c=${campaign}`);
    bertPage = await openTablePage(contexts[2], `${server.url}/?c=${campaign}`);
  });

  afterAll(async () => {
    for (const context of contexts) await context.close();
    await server?.stop();
  });

  it('shows a player’s fire sphere on the game master’s board and the other player’s', async () => {
    // The world point at the middle of the game master's board; both pages frame the table alike.
    const centre = await gmPage.evaluate(() => {
      const v = (window as unknown as SeamWindow).__tbTest.ui.view;
      const r = document.querySelector('#cv')!.getBoundingClientRect();
      return { x: Math.round((r.width / 2 - v.x) / v.s), y: Math.round((r.height / 2 - v.y) / v.s) };
    });
    const warmth = async (page: Page) => {
      const [r, , b] = await meanBoardColour(page, centre.x, centre.y, 0, 100);
      return r - b;
    };
    const before = [await warmth(gmPage), await warmth(bertPage)];
    await send(anaPage, 'vfx', { v: { fx: 'feu', sh: 'circle', x: centre.x, y: centre.y, ex: centre.x + 150, ey: centre.y } });
    // Both pages are watched at once: the sphere fades within a few seconds.
    await Promise.all(
      [gmPage, bertPage].map((page, i) => expect.poll(async () => (await warmth(page)) - before[i], { timeout: 10_000, interval: 50 }).toBeGreaterThan(25)),
    );
  });

  it('stores a player’s lasting zone on the game master’s table, under his name, and shows it to the other player', async () => {
    await send(anaPage, 'vfxadd', { m: { id: 'vz1', kind: 'vfx', fx: 'toile', sh: 'circle', x: 320, y: 320, ex: 448, ey: 320, owner: bert.id }, u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toEqual([`vz1:${ana.id}`]);
    await expect.poll(() => zonesOf(bertPage), { timeout: 10_000 }).toEqual([`vz1:${ana.id}`]);
  });

  it('ignores a removal of that zone sent by the other player, and takes his own owner’s', async () => {
    await send(bertPage, 'vfxdel', { id: 'vz1', u: ana.id });
    await send(bertPage, 'vfxdel', { id: 'vz1', u: bert.id });
    // A later event of Ana's arrives after Bert's: by then his would have been applied.
    await send(anaPage, 'vfxadd', { m: { id: 'vz2', kind: 'vfx', fx: 'toile', sh: 'circle', x: 640, y: 320, ex: 704, ey: 320 }, u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toEqual([`vz1:${ana.id}`, `vz2:${ana.id}`]);
    await send(anaPage, 'vfxdel', { id: 'vz1', u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toEqual([`vz2:${ana.id}`]);
  });

  it('keeps the receivers’ frames flowing when a peer sends an effect 10⁹ px long or a 10⁹ m aura', async () => {
    /** The longest task on each receiving page while a line, a bolt and an aura of that size arrive. */
    const longestWhileReceiving = async (length: number, auraR: number) => {
      const watched = [longestTask(gmPage, 2000), longestTask(bertPage, 2000)];
      await send(anaPage, 'vfx', { v: { fx: 'feu', sh: 'line', x: 0, y: 0, ex: length, ey: 0 } });
      await send(anaPage, 'vfx', { v: { fx: 'foudre', sh: 'bolt', x: 0, y: 0, ex: 0, ey: length } });
      await send(anaPage, 'mine', { u: ana.id, tokens: [{ id: 31, auraR, auraC: '#ff0000' }] });
      // The aura reaches the game master's table, where it is drawn within the 2 s watched.
      await expect.poll(() => gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)?.auraR ?? null)).toBe(auraR);
      return Promise.all(watched);
    };
    // The same events at ordinary sizes tell what a busy machine alone costs these pages. A loaded
    // machine can stall a page for a tenth of a second for reasons of its own, so the absurd sizes
    // get three tries and that much room: drawing or filling them at their length stalls every try
    // for seconds.
    const ordinary = await longestWhileReceiving(300, 3);
    const bound = (i: number) => Math.max(LOADED_MACHINE_STALL_MS, ordinary[i] + LOADED_MACHINE_STALL_MS / 2);
    let absurd: number[] = [];
    for (let attempt = 0; attempt < 3; attempt++) {
      absurd = await longestWhileReceiving(1e9 - attempt, 1e9 - attempt);
      if (absurd.every((gap, i) => gap < bound(i))) break;
    }
    absurd.forEach((gap, i) => expect(gap).toBeLessThan(bound(i)));
  });

  it('ignores malformed effect messages without an error on the receiving pages', async () => {
    const errors: string[] = [];
    for (const page of [gmPage, bertPage]) page.on('pageerror', (error) => errors.push(error.message));
    const frames = (page: Page) => page.evaluate(() => new Promise<number>((done) => {
      let n = 0;
      const tick = () => (++n < 10 ? requestAnimationFrame(tick) : done(n));
      requestAnimationFrame(tick);
    }));
    const area = { fx: 'feu', sh: 'circle', x: 320, y: 320, ex: 384, ey: 320 };
    const long = 'v'.repeat(70);
    const huge = Array.from({ length: 20_000 }, (_, i) => i);
    const bad: [string, unknown][] = [
      ['vfx', {}], ['vfx', { v: null }], ['vfx', { v: 'feu' }], ['vfx', { v: [area] }], ['vfx', null], ['vfx', []],
      ['vfx', { v: { ...area, fx: 'inconnu' } }], ['vfx', { v: { ...area, fx: '__proto__' } }], ['vfx', { v: { ...area, fx: 'constructor' } }],
      ['vfx', { v: { ...area, sh: 'toString' } }], ['vfx', { v: { ...area, sh: undefined } }], ['vfx', { v: { ...area, x: '9e99' } }],
      ['vfx', { v: { ...area, x: huge, ey: { a: 1 } } }], ['vfx', { v: { ...area, x: Number.NaN, ex: '400' } }], ['vfx', { v: { ...area, sh: 'bolt', ex: 'loin' } }],
      ['vfxadd', { u: ana.id }], ['vfxadd', { m: null, u: ana.id }], ['vfxadd', { m: { ...area, id: 'vb', sh: 'bolt' }, u: ana.id }],
      ['vfxadd', { m: { ...area, id: 'vc', fx: 'hasOwnProperty' }, u: ana.id }], ['vfxadd', { m: { ...area, id: 'vd', x: 2e6 }, u: ana.id }],
      ['vfxadd', { m: { ...area, id: 've' } }], ['vfxadd', { m: { ...area, id: 'vf' }, u: bert.id }], ['vfxadd', { m: area, u: [ana.id] }],
      ['vfxdel', {}], ['vfxdel', { id: { toString: null }, u: ana.id }], ['vfxdel', { id: huge, u: ana.id }], ['vfxdel', { id: 'vz2' }],
      ['mine', { u: ana.id, tokens: [{ id: 31, fx: [...huge.map(String), 'aura'], auraR: 'loin', auraC: 'url(x)', alpha: 'NaN', frameK: '1e9', dead: 'oui' }] }],
      ['mine', { u: ana.id, tokens: [{ id: 31, crop: { sx: 'a', sy: null, sw: -4 }, imgSrc: 'javascript:alert(1)', frame: { src: 1 } }] }],
    ];
    for (const [event, payload] of bad) await send(anaPage, event, payload);
    // Stored with its first 40 characters; a later ask under the same id gets a fresh one.
    await send(anaPage, 'vfxadd', { m: { ...area, id: long, x: '330', ey: Number.NaN }, u: ana.id });
    await send(anaPage, 'vfxadd', { m: { ...area, id: long }, u: ana.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toHaveLength(3);
    const zones = await gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.marks.filter((m) => m.kind === 'vfx'));
    expect(zones.map((m) => m.owner)).toEqual([ana.id, ana.id, ana.id]);
    expect(zones[1]).toMatchObject({ id: long.slice(0, 40), x: 330, y: 320, ex: 384, ey: 0 });
    expect(zones[2].id).not.toBe(long.slice(0, 40));
    expect(zones[2].id!.length).toBeLessThanOrEqual(40);
    await expect.poll(() => zonesOf(bertPage), { timeout: 10_000 }).toHaveLength(3);
    const aura = await gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)!);
    expect(aura.auraC).toMatch(/^#[0-9a-f]{6}$/);
    expect(Number.isFinite(aura.auraR)).toBe(true);
    // The pages still draw: a frame was not left half done by a throw.
    expect(await Promise.all([frames(gmPage), frames(bertPage)])).toEqual([10, 10]);
    expect(errors).toEqual([]);
  });

  it('keeps at most twenty zones of one player', async () => {
    const anas = async () => (await zonesOf(gmPage)).filter((z) => z.endsWith(`:${ana.id}`));
    for (let i = 0; i < 22; i++) await send(anaPage, 'vfxadd', { m: { fx: 'toile', sh: 'circle', id: `vq${i}`, x: 64 * i, y: 640, ex: 64 * i + 64, ey: 640 }, u: ana.id });
    await send(bertPage, 'vfxadd', { m: { fx: 'toile', sh: 'circle', id: 'vbert', x: 0, y: 0, ex: 64, ey: 0 }, u: bert.id });
    await expect.poll(() => zonesOf(gmPage), { timeout: 10_000 }).toContain(`vbert:${bert.id}`);
    await expect.poll(async () => (await anas()).length, { timeout: 10_000 }).toBe(20);
    // Ana's events arrive in the order she sent them: once her removal of the first zone is
    // applied, her 21st and 22nd were too, and were refused.
    await send(anaPage, 'vfxdel', { id: 'vq0', u: ana.id });
    await expect.poll(async () => (await anas()).includes(`vq0:${ana.id}`), { timeout: 10_000 }).toBe(false);
    expect(await anas()).toHaveLength(19);
    expect(await anas()).not.toContain(`vq21:${ana.id}`);
  });

  it('uploads a cropped portrait and its source once, whatever is pressed meanwhile, and crops it again from the uploads', async () => {
    const uploads: string[] = [];
    let release: () => void = () => {};
    let held = new Promise<void>((done) => (release = done));
    await gmPage.route('**/storage/v1/object/assets/**', async (route) => {
      uploads.push(route.request().url());
      await held;
      await route.continue();
    });
    await gmPage.evaluate(async () => {
      const s = (window as unknown as SeamWindow).__tbTest;
      const c = document.createElement('canvas');
      c.width = 900;
      c.height = 600;
      const g = c.getContext('2d')!;
      g.fillStyle = '#2040c0';
      g.fillRect(0, 0, 900, 600);
      const url = c.toDataURL('image/webp', 0.86);
      const image = new Image();
      image.src = url;
      await image.decode();
      s.routines.openCropper(s.state.tokens.find((t) => t.id === 31)!, image, url, null, true);
    });
    await gmPage.waitForSelector('#cropWrap:not([hidden])');
    await gmPage.keyboard.press('Enter');
    await expect.poll(() => gmPage.textContent('#cropOk')).toBe('Envoi…');
    expect(await gmPage.locator('#cropOk').isDisabled()).toBe(true);
    await gmPage.keyboard.press('Enter');
    await gmPage.keyboard.press('Escape');
    await gmPage.locator('#cropWrap').click({ position: { x: 5, y: 5 } });
    expect(await gmPage.locator('#cropWrap').isVisible()).toBe(true);
    release();
    await gmPage.waitForSelector('#cropWrap', { state: 'hidden' });
    expect(uploads).toHaveLength(2);
    expect(uploads.every((u) => /\/pt[^/]*$/.test(u))).toBe(true);
    const token = () => gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)!);
    const first = await token();
    expect(first.img).toMatch(/\/storage\/v1\/object\/public\/assets\/.+\/pt/);
    expect(first.imgSrc).toMatch(/\/storage\/v1\/object\/public\/assets\/.+\/pt/);
    expect(first.img).not.toBe(first.imgSrc);
    expect(await gmPage.textContent('#cropOk')).toBe('Valider');

    // The uploaded source opens again on the stored square; a refused portrait keeps the dialog open.
    held = Promise.resolve();
    await gmPage.unroute('**/storage/v1/object/assets/**');
    await gmPage.route('**/storage/v1/object/assets/**', (route) => route.abort());
    await gmPage.evaluate(() => {
      const s = (window as unknown as SeamWindow).__tbTest;
      s.routines.recropPortrait(s.state.tokens.find((t) => t.id === 31)!);
    });
    await gmPage.waitForSelector('#cropWrap:not([hidden])');
    await gmPage.click('#cropOk');
    await gmPage.locator('#toast', { hasText: 'Le portrait n’a pas pu être envoyé, réessaie' }).waitFor();
    expect(await gmPage.locator('#cropWrap').isVisible()).toBe(true);
    expect(await gmPage.textContent('#cropOk')).toBe('Valider');
    await gmPage.unroute('**/storage/v1/object/assets/**');
    await gmPage.click('#cropOk');
    await gmPage.waitForSelector('#cropWrap', { state: 'hidden' });
    const second = await token();
    expect(second.imgSrc).toBe(first.imgSrc);
    expect(second.img).not.toBe(first.img);
    expect(second.crop).toEqual({ sx: 150, sy: 0, sw: 600 });
  });

  it('sends a player’s cropped portrait to the game master, 220 px wide, from the uploaded file', async () => {
    await anaPage.evaluate(() => (window as unknown as { __tbTest: { routines: { openSheet(id: number): void } } }).__tbTest.routines.openSheet(31));
    await anaPage.setInputFiles('#portraitFile', { name: 'ana.png', mimeType: 'image/png', buffer: await pngFile(anaPage, 1200, 1800) });
    await anaPage.waitForSelector('#cropWrap:not([hidden])');
    await anaPage.click('#cropOk');
    await anaPage.waitForSelector('#cropWrap', { state: 'hidden' });
    const mine = await anaPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)!.img);
    expect(mine).toMatch(/\/storage\/v1\/object\/public\/assets\/.+\/pt/);
    await expect.poll(() => gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)!.img), { timeout: 10_000 }).toBe(mine);
    const side = await gmPage.evaluate(async (url) => {
      const image = new Image();
      image.crossOrigin = 'anonymous';
      image.src = url!;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    }, mine);
    expect(side).toEqual([220, 220]);
    // 1200 × 1800 reduced to 600 × 900 before the cut: the middle square.
    expect(await gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)!.crop)).toEqual({ sx: 0, sy: 150, sw: 600 });
  });

  it('keeps the game master’s frames flowing under a token effect list of 200,000 entries', async () => {
    const worn = ['aura', 'feu', 'rage'];
    const wornLength = () => gmPage.evaluate(() => (window as unknown as SeamWindow).__tbTest.state.tokens.find((t) => t.id === 31)!.fx?.length);
    // The same effects from a list of their own length first: what they alone cost a frame.
    await send(anaPage, 'mine', { u: ana.id, tokens: [{ id: 31, fx: worn }] });
    await expect.poll(wornLength, { timeout: 10_000 }).toBe(worn.length);
    await gmPage.waitForTimeout(300);
    const before = await medianFrameGap(gmPage, 1000);
    const fx = [...Array.from({ length: 200_000 }, (_, i) => `x${i}`), ...worn];
    await sendDirect(ana, 'mine', { u: ana.id, tokens: [{ id: 31, fx }] });
    await expect.poll(wornLength, { timeout: 10_000 }).toBe(fx.length);
    // The list's arrival is one long task; the frames that follow must not each pay for it.
    await gmPage.waitForTimeout(300);
    // One frame's leeway over the same effects alone: each frame paying for the list takes four or more.
    // The best of three spans, as a loaded machine can slow one span for reasons of its own.
    const spans: number[] = [];
    for (let attempt = 0; attempt < 3 && !spans.some((gap) => gap < Math.max(40, before + 17)); attempt++) spans.push(await medianFrameGap(gmPage, 1000));
    expect(Math.min(...spans)).toBeLessThan(Math.max(40, before + 17));
  });
});
