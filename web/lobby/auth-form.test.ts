import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../sync/backend', () => ({ backendClient: { auth: {} }, REMEMBER_KEY: 'tb-remember' }));

const { authForm, loadOAuthProviders, providerRedirect, setAuthMode } = await import('./auth-form');

const MARKUP = `<div id="authModal"><div class="gtabs"></div><div id="oauthBox" hidden><button data-oauth="discord" hidden></button></div>
<label id="nameField"></label><label id="emailField"></label><label id="passField"><span id="passLbl"></span><input id="authPass"></label>
<label id="rememberRow"></label><button id="authGo"></button><button id="forgotBtn"></button><button id="backToLogin"></button><p id="authMsg"></p></div>`;

function answer(body: unknown): void {
  vi.stubGlobal('fetch', vi.fn(async () => ({ json: async () => body })));
}

const boxHidden = () => document.querySelector<HTMLElement>('#oauthBox')!.hidden;

describe('provider buttons', () => {
  beforeEach(() => {
    document.body.innerHTML = MARKUP;
    authForm.oauthProviders = [];
    setAuthMode('in');
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['no external entry', {}],
    ['discord turned off', { external: { discord: false, email: true } }],
    ['an answer that is not JSON', null],
  ])('stay hidden with %s', async (_label, body) => {
    if (body === null) vi.stubGlobal('fetch', vi.fn(async () => ({ json: async () => JSON.parse('<html>') })));
    else answer(body);
    await loadOAuthProviders();
    expect(boxHidden()).toBe(true);
  });

  it('show when discord is on, hide in "forgot" and come back in "in"', async () => {
    answer({ external: { discord: true } });
    await loadOAuthProviders();
    expect(boxHidden()).toBe(false);
    expect(document.querySelector<HTMLElement>('[data-oauth="discord"]')!.hidden).toBe(false);
    setAuthMode('forgot');
    expect(boxHidden()).toBe(true);
    setAuthMode('in');
    expect(boxHidden()).toBe(false);
  });
});

describe('setAuthMode', () => {
  beforeEach(() => {
    document.body.innerHTML = MARKUP;
  });

  it.each([
    ['in', 'Se connecter', 'current-password', { nameField: true, passField: false, forgotBtn: false, backToLogin: true }],
    ['up', 'Créer mon compte', 'new-password', { nameField: false, passField: false, forgotBtn: true, backToLogin: true }],
    ['forgot', 'Envoyer le lien', 'current-password', { nameField: true, passField: true, forgotBtn: true, backToLogin: false }],
    ['newpass', 'Enregistrer le mot de passe', 'new-password', { nameField: true, emailField: true, passField: false, rememberRow: true }],
  ] as const)('%s', (mode, go, autocomplete, hidden) => {
    setAuthMode(mode);
    expect(document.querySelector('#authGo')!.textContent).toBe(go);
    expect(document.querySelector('#authPass')!.getAttribute('autocomplete')).toBe(autocomplete);
    for (const [id, isHidden] of Object.entries(hidden)) expect(document.getElementById(id)!.hidden, id).toBe(isHidden);
  });
});

describe('providerRedirect', () => {
  it('carries a pending invitation, URI-encoded, and nothing otherwise', () => {
    const base = window.location.origin + window.location.pathname;
    expect(providerRedirect('ab c&d')).toBe(`${base}?join=ab%20c%26d`);
    expect(providerRedirect(null)).toBe(base);
  });
});
