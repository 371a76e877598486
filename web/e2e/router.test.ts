// The start-up router against a stand-in backend whose answers and delays each test sets
// (installed through the page's test seam), on the built page served on loopback.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { installFakeBackend, type FakeBackendOptions } from './fake-backend';
import { baseURL, newContext } from './fixture';

const USER = { id: 'u1', email: 'lea@example.org' };
const DOWN_TEXT = 'Le serveur de Mirecrest ne répond pas pour l’instant : connexion et campagnes indisponibles.';

async function open(path: string, backend: FakeBackendOptions | null, init?: () => void): Promise<Page> {
  const context = await newContext();
  if (backend) await installFakeBackend(context, backend);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(baseURL() + path);
  return page;
}

const calls = (page: Page) => page.evaluate(() => window.__tbTest?.calls ?? []);
const shown = (page: Page, selector: string) => page.locator(selector).isVisible();
const bodyHas = (page: Page, name: string) => page.evaluate((n) => document.body.classList.contains(n), name);

describe('local mode', () => {
  it('wins over every other parameter and opens the demonstration table', async () => {
    const page = await open('/?local=1&voir=k&c=camp&join=ABC', { user: USER });
    await page.waitForSelector('#app', { state: 'visible' });
    expect(await page.locator('.screen:visible').count()).toBe(0);
    expect(await bodyHas(page, 'role-local')).toBe(true);
    expect(await calls(page)).toEqual([]);
    const table = await page.evaluate(() => {
      const state = window.__tbTest!.state as { tokens: { name: string }[]; scenes: { id: string; name: string }[]; nextId: number };
      return { names: state.tokens.map((t) => t.name), scenes: state.scenes, nextId: state.nextId };
    });
    expect(table.names).toEqual(['Aldric', 'Sélène', 'Gobelin', 'Gobelin', 'Ogre']);
    expect(table.scenes[0]).toMatchObject({ id: 'sc1', name: 'La Crypte des Gobelins' });
    expect(table.nextId).toBe(6);
    expect(await page.evaluate(() => sessionStorage.getItem('tb-join'))).toBeNull();
  });

  it('reads the table saved under a legacy key once it is renamed', async () => {
    const saved = { tokens: [{ id: 7, name: 'Kael', color: '#123456', x: 1, y: 1 }], nextId: 8 };
    const page = await open('/?local=1', { user: null }, () => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('ovd-state-v4', JSON.stringify({ tokens: [{ id: 7, name: 'Kael', color: '#123456', x: 1, y: 1 }], nextId: 8 }));
      localStorage.setItem('tb-fold', 'kept');
      localStorage.setItem('ovd-fold', 'legacy');
      sessionStorage.setItem('ovd-app', '1');
    });
    await page.waitForSelector('#app', { state: 'visible' });
    const seen = await page.evaluate(() => ({
      names: (window.__tbTest!.state as { tokens: { name: string }[] }).tokens.map((t) => t.name),
      // Besides the opening chat of a first visit and the remembered view.
      keys: Object.keys(localStorage).filter((key) => key !== 'tb-chat-v1' && !key.startsWith('tb-view-')).sort(),
      fold: localStorage.getItem('tb-fold'),
      state: localStorage.getItem('tb-state-v4'),
      session: Object.keys(sessionStorage).sort(),
    }));
    expect(seen.names).toEqual(['Kael']);
    expect(seen.keys).toEqual(['tb-fold', 'tb-state-v4']);
    expect(seen.fold).toBe('kept');
    expect(JSON.parse(seen.state!)).toEqual(saved);
    expect(seen.session).toEqual(['seeded', 'tb-app']);
  });
});

describe('in-window mark', () => {
  it('is remembered for the later pages of the tab, and set by the shell bridge', async () => {
    const page = await open('/?app=1&local=1', null);
    expect(await page.evaluate(() => document.documentElement.classList.contains('in-app'))).toBe(true);
    await page.goto(baseURL() + '/?local=1');
    expect(await page.evaluate(() => document.documentElement.classList.contains('in-app'))).toBe(true);

    const plain = await open('/?local=1', null);
    expect(await plain.evaluate(() => document.documentElement.classList.contains('in-app'))).toBe(false);
    const bridged = await open('/?local=1', null, () => {
      (window as unknown as Record<string, unknown>).__TESSARINE_SHELL__ = {};
    });
    expect(await bridged.evaluate(() => document.documentElement.classList.contains('in-app'))).toBe(true);
  });
});

describe('signed out', () => {
  it('with the real backend client and no stored session, shows the landing page', async () => {
    const errors: string[] = [];
    const context = await newContext();
    const page = await context.newPage();
    page.on('pageerror', (err) => errors.push(err.message));
    await page.goto(baseURL() + '/');
    await page.waitForSelector('#authScreen', { state: 'visible' });
    expect(await page.locator('#downbar').count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it('shows the landing page alone without a session', async () => {
    const page = await open('/', { user: null, sessionDelayMs: 300 });
    await page.waitForSelector('#authScreen', { state: 'visible' });
    expect(await shown(page, '#authModal')).toBe(false);
    expect(await shown(page, '#app')).toBe(false);
    expect(await calls(page)).toEqual(['getSession']);
  });

  it('keeps an invitation for after signing in', async () => {
    const page = await open('/?join=ABC123', { user: null });
    await page.waitForSelector('#authModal', { state: 'visible' });
    expect(await page.textContent('#authMsg')).toBe('Connecte-toi ou crée un compte pour rejoindre la partie.');
    expect(await page.evaluate(() => sessionStorage.getItem('tb-join'))).toBe('ABC123');
  });

  it('says that an expired reset link has expired', async () => {
    const page = await open('/?reset=1', { user: null });
    await page.waitForSelector('#authModal', { state: 'visible' });
    expect(await page.textContent('#authMsg')).toBe(
      'Ce lien de réinitialisation a expiré ou a déjà servi. Redemande-en un avec « Mot de passe oublié ? ».',
    );
  });

  it('opens the new-password form from a recovery link with a session, and drops the address', async () => {
    const page = await open('/?c=camp#access_token=x&type=recovery', { user: USER, profileName: 'Léa' });
    await page.waitForSelector('#authModal', { state: 'visible' });
    expect(page.url()).toBe(baseURL() + '/');
    expect(await calls(page)).toEqual(['getSession']);
    expect(await bodyHas(page, 'intable')).toBe(false);
  });
});

describe('signed in', () => {
  it('reads the session, then the profile, then opens the campaign of the address', async () => {
    const page = await open('/?c=camp-1', { user: USER, sessionDelayMs: 200, profileName: 'Léa', profileDelayMs: 200 });
    await page.waitForFunction(() => document.body.classList.contains('intable') && !document.getElementById('app')!.hidden);
    expect((await calls(page)).slice(0, 3)).toEqual(['getSession', 'from profiles', 'from campaigns']);
    expect(await page.locator('#downbar').count()).toBe(0);
  });

  it('opens the lobby on the tab of the fragment, the landing page otherwise, and follows later fragments', async () => {
    const page = await open('/#nouvelle', { user: USER, profileName: 'Léa' });
    await page.waitForSelector('#lobbyScreen', { state: 'visible' });
    const openTab = () =>
      page.evaluate(() => [...document.querySelectorAll<HTMLElement>('[data-lpanel]')].filter((p) => !p.hidden).map((p) => p.dataset.lpanel));
    expect(await openTab()).toEqual(['nouvelle']);
    expect(await page.getAttribute('[data-ltab="nouvelle"]', 'aria-selected')).toBe('true');
    expect(await shown(page, '#authScreen')).toBe(false);
    await page.click('[data-ltab="rejoindre"]');
    await page.waitForFunction(() => !document.querySelector<HTMLElement>('[data-lpanel="rejoindre"]')!.hidden);
    expect(page.url()).toBe(baseURL() + '/#rejoindre');
    await page.evaluate(() => (location.hash = 'ailleurs'));
    await page.waitForSelector('#authScreen', { state: 'visible' });
    expect(await shown(page, '#lobbyScreen')).toBe(false);
  });

  it('leaves a signed-out page alone when the fragment changes', async () => {
    const page = await open('/', { user: null });
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await page.evaluate(() => (location.hash = 'campagnes'));
    await page.waitForTimeout(100);
    expect(await shown(page, '#lobbyScreen')).toBe(false);
    expect(await shown(page, '#authScreen')).toBe(true);
  });

  it.each([
    ['kept from before signing in', '/?c=camp-1', 'XYZ'],
    ['in the address', '/?c=camp-1&join=ABC', null],
  ])('handles an invitation %s before the campaign of the address', async (_, path, stored) => {
    const page = await open(path, { user: USER, profileName: 'Léa' }, stored ? () => sessionStorage.setItem('tb-join', 'XYZ') : undefined);
    await page.waitForFunction(() => window.__tbTest!.calls!.length === 2);
    await page.waitForFunction(() => sessionStorage.getItem('tb-join') === null);
    // The profile answers at once; give the router the turn it needs to reach the campaign.
    await page.waitForTimeout(200);
    expect(await bodyHas(page, 'intable')).toBe(false);
  });

  it('shows one server-down bar when reading the session fails, whose local button opens local play', async () => {
    const page = await open('/?c=camp-1#campagnes', { user: USER, sessionError: 'réseau' });
    const bar = page.locator('#downbar');
    await bar.waitFor();
    expect(await bar.getAttribute('class')).toBe('updbar downbar');
    expect(await bar.getAttribute('role')).toBe('alert');
    expect(await bar.textContent()).toContain(DOWN_TEXT);
    expect(await bar.locator('button').evaluateAll((b) => b.map((x) => [x.className, x.textContent]))).toEqual([
      ['updgo', 'Réessayer'],
      ['updgo ghost', 'Jouer en local'],
    ]);
    expect(await shown(page, '#authScreen')).toBe(true);
    await Promise.all([page.waitForURL(baseURL() + '/?local=1'), bar.locator('.ghost').click()]);
    await page.waitForSelector('#app', { state: 'visible' });
  });

  it('gives up on a silent backend after 8 s, once, and ignores its late answer', async () => {
    const page = await open('/', { user: USER, profileName: 'Léa', profileDelayMs: 9000 }, () => {
      new MutationObserver((_, observer) => {
        if (!document.getElementById('downbar')) return;
        Object.assign(window, { __downAt: performance.now() });
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    const started = Date.now();
    await page.locator('#downbar').waitFor({ timeout: 15_000 });
    // Timers never fire early: the bar cannot come before the 8 s, whatever the machine's load.
    expect(Date.now() - started).toBeGreaterThan(7000);
    expect(await calls(page)).toEqual(['getSession', 'from profiles']);
    // The late answer comes after the bar (both on the page's own clock), and changes nothing.
    await page.waitForFunction(() => window.__tbTest!.profileAnsweredAt !== undefined, null, { timeout: 15_000 });
    const [downAt, answeredAt] = await page.evaluate(() => [(window as unknown as { __downAt: number }).__downAt, window.__tbTest!.profileAnsweredAt!]);
    expect(downAt).toBeLessThan(answeredAt);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await page.locator('#downbar').count()).toBe(1);
    expect(await bodyHas(page, 'intable')).toBe(false);
  }, 60_000);
});
