// Accounts, lobby, wizard and joining on our own server, tried as a new user would: through the
// page's own forms, with the mails read from the server's outbox.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { newContext, waitForBoard } from './fixture';
import { startRealServer, type RealServer } from './real-server';
import { newClient } from '../../server/conformance/clients';

/** Failed sign-ins our server lets one address make for one e-mail before it asks to wait. */
const SIGN_IN_FAILURES_ALLOWED = 10;

let server: RealServer;
let counter = 0;

beforeAll(async () => {
  server = await startRealServer();
});

afterAll(async () => {
  await server?.stop();
});

function freshEmail(): string {
  return `e2e${Date.now()}-${++counter}@example.test`;
}

async function pageIn(context: BrowserContext, path = '/'): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.goto(server.url + path);
  return page;
}

async function openDialog(page: Page, mode: 'in' | 'up'): Promise<void> {
  await page.locator(`.lguest [data-open="${mode}"]`).click();
  await page.waitForSelector('#authModal', { state: 'visible' });
  // The dialog focuses its first field a moment after opening; typed before, a field's text would follow the focus.
  await page.waitForFunction((first) => document.activeElement?.id === first, mode === 'up' ? 'authName' : 'authEmail');
}

async function signUp(page: Page, name: string, email: string, password = 'secret12'): Promise<void> {
  await openDialog(page, 'up');
  await page.fill('#authName', name);
  await page.fill('#authEmail', email);
  await page.fill('#authPass', password);
  await Promise.all([page.waitForEvent('load'), page.click('#authGo')]);
  await page.waitForFunction(() => document.body.classList.contains('signed'));
}

async function signIn(page: Page, email: string, remember: boolean, password = 'secret12'): Promise<void> {
  await openDialog(page, 'in');
  await page.fill('#authEmail', email);
  await page.fill('#authPass', password);
  await page.setChecked('#authRemember', remember);
  await Promise.all([page.waitForEvent('load'), page.click('#authGo')]);
  await page.waitForFunction(() => document.body.classList.contains('signed'));
}

async function signOut(page: Page): Promise<void> {
  await page.locator('#authScreen .lmebtn').click();
  await Promise.all([page.waitForEvent('load'), page.locator('#authScreen .signOutBtn').click()]);
  await page.waitForSelector('#authScreen', { state: 'visible' });
}

/** Where the page's client keeps its session: which storages hold a key of the client's. */
function sessionPlaces(page: Page): Promise<{ local: boolean; session: boolean }> {
  return page.evaluate(() => ({
    local: Object.keys(localStorage).some((k) => k.startsWith('sb-')),
    session: Object.keys(sessionStorage).some((k) => k.startsWith('sb-')),
  }));
}

function mailLinkTo(email: string): string {
  const outbox = join(server.dataDir, 'outbox');
  for (const file of readdirSync(outbox).sort().reverse()) {
    const text = readFileSync(join(outbox, file), 'utf8');
    if (text.includes(`To: ${email}`)) return /https?:\/\/\S+/.exec(text)![0];
  }
  throw new Error(`no mail to ${email}`);
}

describe('an account made through the page', () => {
  it('signs up, signs out, and signs in with the session kept only where "Rester connecté" says', async () => {
    const email = freshEmail();
    const context = await newContext();
    const page = await pageIn(context);
    await signUp(page, 'Bérénice', email);
    expect(await page.locator('#authScreen .lmename').textContent()).toBe('Bérénice');
    expect(await page.locator('#authScreen .lav').textContent()).toBe('B');
    // The header's link to the lobby reads like its neighbours, level with the account button.
    const header = await page.evaluate(() => {
      const look = (selector: string) => {
        const element = document.querySelector<HTMLElement>(selector)!;
        const box = element.getBoundingClientRect();
        const style = getComputedStyle(element);
        return { color: style.color, line: style.textDecorationLine, middle: Math.round(box.top + box.height / 2) };
      };
      return { link: look('#luser > a'), download: look('#ltop .ldlnav'), account: look('#luser .lmebtn') };
    });
    expect([header.link.color, header.link.line]).toEqual([header.download.color, 'none']);
    expect(Math.abs(header.link.middle - header.account.middle)).toBeLessThanOrEqual(2);

    await signOut(page);
    expect(await page.evaluate(() => document.body.classList.contains('signed'))).toBe(false);
    expect(await sessionPlaces(page)).toEqual({ local: false, session: false });

    await signIn(page, email, false);
    expect(await page.evaluate(() => localStorage.getItem('tb-remember'))).toBe('0');
    expect(await sessionPlaces(page)).toEqual({ local: false, session: true });
    await signOut(page);

    await signIn(page, email, true);
    expect(await sessionPlaces(page)).toEqual({ local: true, session: false });
  });

  it('refuses a wrong password with the French message, and a sign-up without a name before any call', async () => {
    const page = await pageIn(await newContext());
    await openDialog(page, 'in');
    await page.fill('#authEmail', 'personne@example.test');
    await page.fill('#authPass', 'mauvais1');
    await page.click('#authGo');
    await expect.poll(() => page.locator('#authMsg').textContent()).toBe('Adresse ou mot de passe incorrect.');
    expect(await page.locator('#authMsg').getAttribute('class')).toContain('err');
    await page.click('[data-auth="up"]');
    await page.fill('#authEmail', freshEmail());
    await page.fill('#authPass', 'secret12');
    await page.click('#authGo');
    expect(await page.locator('#authMsg').textContent()).toBe('Choisis le nom que les autres joueurs verront.');
  });

  it('tells of the sign-in throttle in French, with the wait in minutes', async () => {
    const email = freshEmail();
    const client = newClient(server.url);
    // The page's own try comes after the allowance of failures from this address is spent.
    for (let i = 0; i < SIGN_IN_FAILURES_ALLOWED; i++) await client.auth.signInWithPassword({ email, password: 'mauvais1' });
    const page = await pageIn(await newContext());
    await openDialog(page, 'in');
    await page.fill('#authEmail', email);
    await page.fill('#authPass', 'mauvais1');
    await page.click('#authGo');
    await expect.poll(() => page.locator('#authMsg').textContent(), { timeout: 10_000 }).toMatch(/^Trop de tentatives d’affilée : réessaie dans [1-5] minutes?\.$/);
  });

  it('resets the password through the mailed link; 5 characters are refused, 6 accepted', async () => {
    const user = await server.newUser('Oubli');
    const page = await pageIn(await newContext());
    await openDialog(page, 'in');
    await page.click('#forgotBtn');
    expect(await page.locator('#passField').isVisible()).toBe(false);
    await page.fill('#authEmail', user.email);
    await page.click('#authGo');
    await expect.poll(() => page.locator('#authMsg').textContent()).toContain('un e-mail vient de partir');

    await page.goto(mailLinkTo(user.email));
    await page.waitForSelector('#authModal', { state: 'visible' });
    expect(await page.locator('#authGo').textContent()).toBe('Enregistrer le mot de passe');
    await page.fill('#authPass', '12345');
    await page.click('#authGo');
    expect(await page.locator('#authMsg').textContent()).toBe('Le mot de passe doit faire au moins 6 caractères.');
    await page.fill('#authPass', 'nouveau');
    await page.click('#authGo');
    await page.waitForSelector('#lobbyScreen', { state: 'visible' });
    expect(new URL(page.url()).hash).toBe('#campagnes');

    const check = await user.client.auth.signInWithPassword({ email: user.email, password: 'nouveau' });
    expect(check.error).toBeNull();
  });

  it('renames the user from the account menu; a blank name is put back', async () => {
    const user = await server.newUser('Ancien');
    const page = await pageIn(await server.contextAs(user), '/#campagnes');
    await page.waitForSelector('#lobbyScreen', { state: 'visible' });
    const menu = page.locator('#lobbyScreen .lme');
    await menu.locator('.lmebtn').click();
    await menu.locator('.meName').fill('   ');
    await menu.locator('.meName').dispatchEvent('change');
    expect(await menu.locator('.meName').inputValue()).toBe('Ancien');
    await menu.locator('.meName').fill('Nouvelle Lune');
    await menu.locator('.meName').dispatchEvent('change');
    await expect.poll(() => page.locator('#lobbyMsg').textContent()).toBe('Ton nom est enregistré.');
    expect(await page.locator('.meNameTxt').textContent()).toBe('Nouvelle Lune');
    const row = await user.client.from('profiles').select('name').eq('id', user.id).single();
    expect(row.data!.name).toBe('Nouvelle Lune');
    await page.keyboard.press('Escape');
    expect(await menu.locator('.lmemenu').isVisible()).toBe(false);
  });
});

describe('the lobby', () => {
  it('creates a D&D campaign with the short bestiary through the wizard and opens it', async () => {
    const gm = await server.newUser('Créatrice');
    const context = await server.contextAs(gm);
    await context.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    const page = await pageIn(context, '/#nouvelle');
    await page.waitForSelector('#newCamp');
    await page.fill('#newCamp', 'La Tour Sombre');
    await page.press('#newCamp', 'Enter');
    await page.click('[data-ntheme="pirate"]');
    await page.click('#wNext');
    expect(await page.locator('#wSteps li').count()).toBe(4);
    await page.click('[data-nsrd="0"]');
    await page.click('#wNext');
    expect(await page.locator('.wrecap').textContent()).toContain('Essentiel');
    await page.click('#createCamp');
    await page.waitForSelector('.tbopen');
    await page.waitForURL(/\?c=/, { timeout: 15_000 });
    await waitForBoard(page);
    const id = new URL(page.url()).searchParams.get('c');
    const row = await gm.client.from('campaigns').select('name,gm,state').eq('id', id!).single();
    expect(row.data).toMatchObject({ name: 'La Tour Sombre', gm: gm.id });
    const table = await page.evaluate(() => {
      const state = (window as unknown as { __tbTest: { state: { srd: boolean; theme: string; system?: { id?: string } } } }).__tbTest.state;
      return { srd: state.srd, theme: state.theme, custom: state.system?.id === 'custom' };
    });
    expect(table).toEqual({ srd: false, theme: 'pirate', custom: false });
    expect(await page.locator('#inviteBtn').isVisible()).toBe(true);
    await page.click('#lobbyBtn');
    await page.waitForSelector('#lobbyScreen', { state: 'visible' });
    expect(new URL(page.url()).search).toBe('');
    expect(await page.locator('#campList .tome h3').allTextContents()).toEqual(['La Tour Sombre']);
  });

  it('shows progress at every frame from "Lever le voile" to the drawn table', async () => {
    const gm = await server.newUser('Pressée');
    const context = await server.contextAs(gm);
    // On the campaign's page, from its first frame: what each frame shows until the table is drawn.
    await context.addInitScript(() => {
      if (!/[?&]c=/.test(window.location.search)) return;
      const frames: string[] = [];
      Object.assign(window, { __frames: frames });
      const shown = (selector: string) => (document.querySelector(selector)?.getBoundingClientRect().width ?? 0) > 0;
      const look = () => {
        const canvas = document.querySelector<HTMLCanvasElement>('#cv');
        if (document.querySelector<HTMLElement>('#app')?.hidden === false && canvas && canvas.width !== 300) return 'table';
        if (shown('#tableBoot') && document.querySelector('#tableBootText')?.textContent) return 'progress';
        // Before the page's first markup is parsed, the browser still shows the page it left.
        return document.querySelector('#tableBoot') ? 'blank' : 'parsing';
      };
      const tick = () => {
        const seen = look();
        frames.push(seen);
        if (seen !== 'table') requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const page = await pageIn(context, '/#nouvelle');
    await page.waitForSelector('#newCamp');
    await page.fill('#newCamp', 'La Hâte');
    await page.press('#newCamp', 'Enter');
    await page.click('#wNext');
    await page.click('#wNext');
    await page.click('#createCamp');
    await page.waitForURL(/\?c=/, { timeout: 15_000 });
    await waitForBoard(page);
    await page.waitForFunction(() => (window as unknown as { __frames: string[] }).__frames.at(-1) === 'table');
    const frames = await page.evaluate(() => (window as unknown as { __frames: string[] }).__frames);
    expect(frames.filter((seen) => seen === 'blank')).toEqual([]);
    expect(frames).toContain('progress');
    await page.waitForSelector('#tableBoot', { state: 'hidden' });
  }, 120_000);

  it('creates a campaign with its own rules, shaped in the wizard, and opens it with them', async () => {
    const gm = await server.newUser('Inventeur');
    const context = await server.contextAs(gm);
    await context.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    const page = await pageIn(context, '/#nouvelle');
    await page.waitForSelector('#newCamp');
    await page.fill('#newCamp', 'Les Terres Brisées');
    await page.press('#newCamp', 'Enter');
    await page.click('#wNext');
    await page.click('[data-nsys="custom"]');
    expect(await page.locator('#wSteps li').count()).toBe(5);
    await page.click('#wNext');
    // The rules editor, started from the example.
    const name = page.locator('[data-sp="name"]');
    await name.fill('Règles de la Brèche');
    await name.dispatchEvent('input');
    await page.locator('[data-sp="stats.0.label"]').fill('Vigueur');
    await page.locator('[data-sp="stats.0.label"]').dispatchEvent('input');
    await page.click('#wNext');
    expect(await page.locator('.wrecap').textContent()).toContain('Règles de la Brèche');
    await page.click('#createCamp');
    await page.waitForURL(/\?c=/, { timeout: 15_000 });
    await waitForBoard(page);
    const system = await page.evaluate(() => {
      const { state } = (window as unknown as { __tbTest: { state: { system?: { id?: string; name?: string; stats?: { label: string }[] } } } }).__tbTest;
      return { id: state.system?.id, name: state.system?.name, first: state.system?.stats?.[0]?.label };
    });
    expect(system).toEqual({ id: 'custom', name: 'Règles de la Brèche', first: 'Vigueur' });
  });

  it('lists campaigns newest first and deletes one only once its name is typed', async () => {
    const gm = await server.newUser('Archiviste');
    const older = await server.newCampaign(gm, 'Première');
    await new Promise((r) => setTimeout(r, 20));
    await server.newCampaign(gm, 'Seconde  Saga');
    const friend = await server.newUser('Amie');
    const theirs = await friend.client.from('campaigns').insert({ name: 'Chez une amie', state: { setup: { theme: 'pirate' } } }).select('invite').single();
    await gm.client.rpc('join_campaign', { code: theirs.data!.invite });
    const page = await pageIn(await server.contextAs(gm), '/#campagnes');
    await page.waitForSelector('#campList .tome');
    expect(await page.locator('#campList .tome h3').allTextContents()).toEqual(['Chez une amie', 'Seconde  Saga', 'Première']);
    expect(await page.locator('#campCount').textContent()).toBe('3');
    // The theme chosen at creation, read out of the campaign's state; a player's card has no delete.
    const shared = page.locator('#campList .tome', { hasText: 'Chez une amie' });
    expect(await shared.locator('.tstyle').textContent()).toBe('Pirates & océans');
    expect(await shared.locator('.tribbon').textContent()).toBe('Joueur');
    expect(await shared.locator('[data-cdel]').count()).toBe(0);

    await page.locator('#campList .tome', { hasText: 'Seconde' }).locator('[data-cdel]').click();
    await page.waitForSelector('#delModal', { state: 'visible' });
    expect(await page.locator('#delTitle').textContent()).toBe('Supprimer « Seconde  Saga » ?');
    const yes = page.locator('#delYes');
    for (const [typed, enabled] of [['Seconde Sag', false], ['  seconde   SAGA ', true], ['Seconde Sage', false]] as const) {
      await page.fill('#delName', typed);
      expect(await yes.isEnabled(), typed).toBe(enabled);
    }
    await page.fill('#delName', 'seconde saga');
    await page.press('#delName', 'Enter');
    await expect.poll(() => page.locator('#lobbyMsg').textContent()).toBe('La campagne « Seconde  Saga » est supprimée.');
    expect(await page.locator('#campList .tome h3').allTextContents()).toEqual(['Chez une amie', 'Première']);
    const left = await gm.client.from('campaigns').select('id').eq('gm', gm.id);
    expect(left.data!.map((r) => r.id)).toEqual([older]);
  });

  it('shows a campaign name as text, never as markup', async () => {
    const gm = await server.newUser('Prudente');
    await server.newCampaign(gm, '<img src=x onerror="window.__owned=1">" data-x="');
    const page = await pageIn(await server.contextAs(gm), '/#campagnes');
    await page.waitForSelector('#campList .tome');
    await page.locator('[data-cdel]').click();
    expect(await page.locator('#delNameHint').textContent()).toBe('<img src=x onerror="window.__owned=1">" data-x="');
    expect(await page.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();
  });
});

describe('joining', () => {
  async function campaignWithCode(): Promise<{ id: string; invite: string }> {
    const gm = await server.newUser('Hôte');
    const id = await server.newCampaign(gm, 'Invitation');
    const row = await gm.client.from('campaigns').select('invite').eq('id', id).single();
    return { id, invite: row.data!.invite as string };
  }

  it.each([
    ['a bare code with blanks', (code: string) => `  ${code}  `],
    ['a full link carrying another parameter', (code: string) => `${server.url}/?join=${code}&utm=mail#x`],
  ])('joins by %s from the lobby', async (_label, paste) => {
    const { id, invite } = await campaignWithCode();
    const player = await server.newUser('Invitée');
    const page = await pageIn(await server.contextAs(player), '/#rejoindre');
    await page.waitForSelector('#joinCode', { state: 'visible' });
    await page.fill('#joinCode', paste(invite));
    await page.press('#joinCode', 'Enter');
    await page.waitForURL(new RegExp(`\\?c=${id}`));
    await waitForBoard(page);
    expect(await page.evaluate(() => document.body.classList.contains('role-player'))).toBe(true);
    expect(await page.locator('#setBtn').isVisible()).toBe(false);
    expect(await page.locator('#inviteBtn').isVisible()).toBe(false);
    expect(await page.locator('#lobbyBtn').isVisible()).toBe(true);
  });

  it('says an unknown code matches no campaign, and keeps what was typed', async () => {
    const player = await server.newUser('Perdue');
    const page = await pageIn(await server.contextAs(player), '/#rejoindre');
    await page.waitForSelector('#joinCode', { state: 'visible' });
    await page.fill('#joinCode', 'zzzzzz');
    await page.click('#joinCamp');
    await expect.poll(() => page.locator('#lobbyMsg').textContent()).toBe('Ce code d’invitation ne correspond à aucune campagne.');
    expect(await page.inputValue('#joinCode')).toBe('zzzzzz');
  });

  it.each([
    ['an address', async (page: Page) => page.goto(`${server.url}/?join=%20-`)],
    ['the landing page', async (page: Page) => {
      await page.fill('#landJoin', ' - ');
      await page.click('#landJoinForm button[type="submit"]');
    }],
  ])('answers an invitation with no letter or digit, from %s, on the lobby’s join tab', async (_label, join) => {
    const player = await server.newUser('Hâtive');
    const page = await pageIn(await server.contextAs(player), '/#accueil');
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await join(page);
    await page.waitForSelector('#joinCode', { state: 'visible' });
    expect(await page.locator('#lobbyMsg').textContent()).toBe('Colle le code ou le lien d’invitation.');
  });

  it('refuses on the landing page, before any account, a code no campaign can have', async () => {
    const page = await pageIn(await newContext());
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await page.fill('#landJoin', `${server.url}/?join=k7mq21`);
    await page.click('#landJoinForm button[type="submit"]');
    await expect.poll(() => page.locator('#landJoinMsg').textContent()).toBe('Ce code d’invitation ne correspond à aucune campagne.');
    expect(await page.locator('#authModal').isVisible()).toBe(false);
    expect(await page.evaluate(() => sessionStorage.getItem('tb-join'))).toBeNull();
  });

  it('keeps a code pasted on the landing page through the sign-up, then joins', async () => {
    const { id, invite } = await campaignWithCode();
    const page = await pageIn(await newContext());
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await page.fill('#landJoin', `${server.url}/?join=${invite}&via=mail`);
    await page.click('#landJoinForm button[type="submit"]');
    await page.waitForSelector('#authModal', { state: 'visible' });
    expect(await page.evaluate(() => sessionStorage.getItem('tb-join'))).toBe(invite);
    expect(await page.locator('#authMsg').textContent()).toBe('Crée ton compte (ou connecte-toi) : tu rejoindras la partie juste après.');
    await page.waitForFunction(() => document.activeElement?.id === 'authName');
    await page.fill('#authName', 'Nouvelle');
    await page.fill('#authEmail', freshEmail());
    await page.fill('#authPass', 'secret12');
    await page.click('#authGo');
    await page.waitForURL(new RegExp(`\\?c=${id}`));
    await waitForBoard(page);
    expect(await page.evaluate(() => sessionStorage.getItem('tb-join'))).toBeNull();
  });

  it('lets the game master change the code; the old one then matches nothing', async () => {
    const gm = await server.newUser('Gardienne');
    const id = await server.newCampaign(gm, 'Secrète');
    const before = (await gm.client.from('campaigns').select('invite').eq('id', id).single()).data!.invite as string;
    const page = await pageIn(await server.contextAs(gm), `/?c=${id}`);
    await waitForBoard(page);
    await page.click('#setBtn');
    await page.waitForSelector('#gsNewCode');
    await page.click('#gsNewCode');
    await page.click('#cYes');
    await expect.poll(() => page.locator('#gsInvMsg').textContent()).toBe('Nouveau code créé. Envoie le nouveau lien à tes prochains joueurs.');
    const after = (await page.locator('.gscode').textContent())!;
    expect(after).toMatch(/^[a-hj-km-np-z2-9]{6}$/);
    expect(await page.locator('#gsLink').textContent()).toBe(`${server.url}/?join=${after}`);
    const player = await server.newUser('Retardataire');
    expect((await player.client.rpc('join_campaign', { code: before })).data).toBeNull();
    expect((await player.client.rpc('join_campaign', { code: after })).data).toBe(id);
  });
});
