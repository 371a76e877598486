import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import { KEY, newClient, newUser, url } from './clients';

const outboxLinks = (email: string): string[] => {
  const dir = join(inject('dataDir'), 'outbox');
  return readdirSync(dir)
    .map((f) => readFileSync(join(dir, f), 'utf8'))
    .filter((m) => m.includes(`To: ${email}`))
    .map((m) => m.match(/https?:\/\/\S+/)![0]);
};

describe('accounts', () => {
  it('signs in, refuses wrong passwords and duplicate or short sign-ups with the expected texts', async () => {
    const u = await newUser('Cid');
    const c = newClient();
    const wrong = await c.auth.signInWithPassword({ email: u.email, password: 'wrong-pass' });
    expect([wrong.error?.message, wrong.error?.status, wrong.error?.code]).toEqual(['Invalid login credentials', 400, 'invalid_credentials']);
    const unknown = await c.auth.signInWithPassword({ email: 'nobody-' + u.email, password: 'secret12' });
    expect([unknown.error?.message, unknown.error?.status]).toEqual(['Invalid login credentials', 400]);
    const twice = await c.auth.signUp({ email: u.email.toUpperCase(), password: 'secret12' });
    expect([twice.error?.message, twice.error?.status, twice.error?.code]).toEqual(['User already registered', 422, 'user_already_exists']);
    const short = await c.auth.signUp({ email: 'short@example.test', password: '12345' });
    expect([short.error?.message, short.error?.status, short.error?.code]).toEqual(['Password should be at least 6 characters', 422, 'weak_password']);
    const shortChange = await u.client.auth.updateUser({ password: '12345' });
    expect([shortChange.error?.message, shortChange.error?.status]).toEqual(['Password should be at least 6 characters', 422]);
    const ok = await c.auth.signInWithPassword({ email: u.email.toUpperCase(), password: 'secret12' });
    expect(ok.data.user?.user_metadata).toEqual({ name: 'Cid' });
  });

  it('refuses an address with a blank or a control character, which would reach a mail header', async () => {
    const c = newClient();
    for (const email of ['x@example.test\r\nBcc: evil@example.test', 'x@exa\u0000mple.test', 'x y@example.test']) {
      const { error } = await c.auth.signUp({ email, password: 'secret12' });
      expect([email, error?.message, error?.status]).toEqual([email, 'Unable to validate email address: invalid format', 400]);
    }
  });

  it('rotates refresh tokens, tolerates a just-rotated one, and ends sessions on sign-out', async () => {
    const u = await newUser();
    const first = (await u.client.auth.getSession()).data.session!;
    const refreshed = await u.client.auth.refreshSession();
    expect(refreshed.data.session!.refresh_token).not.toBe(first.refresh_token);
    const post = (token: string) => fetch(`${url()}/auth/v1/token?grant_type=refresh_token`, {
      method: 'POST', headers: { apikey: KEY, 'content-type': 'application/json' }, body: JSON.stringify({ refresh_token: token }) });
    const again = await (await post(first.refresh_token)).json();
    expect(again.refresh_token).toBe(refreshed.data.session!.refresh_token);
    expect((await u.client.auth.getUser()).data.user?.id).toBe(u.id);
    await u.client.auth.signOut();
    expect((await post(refreshed.data.session!.refresh_token)).status).toBe(400);
    const stale = await fetch(`${url()}/rest/v1/profiles`, { headers: { apikey: KEY, authorization: `Bearer ${refreshed.data.session!.access_token}` } });
    expect(stale.status).toBe(401);
  });

  it('resets a password through the mailed link', async () => {
    const u = await newUser();
    const anon = newClient();
    const redirect = `${url()}/?reset=1`;
    expect((await anon.auth.resetPasswordForEmail(u.email, { redirectTo: redirect })).error).toBeNull();
    expect((await anon.auth.resetPasswordForEmail('nobody@example.test', { redirectTo: redirect })).error).toBeNull();
    expect((await anon.auth.resetPasswordForEmail(u.email, { redirectTo: redirect })).error?.message).toMatch(/only request this after \d+ seconds/);
    const [link] = outboxLinks(u.email);
    const res = await fetch(link, { redirect: 'manual' });
    expect(res.status).toBe(302);
    const location = res.headers.get('location')!;
    expect(location.startsWith(redirect + '#access_token=')).toBe(true);
    const fragment = new URLSearchParams(location.split('#')[1]);
    expect(fragment.get('type')).toBe('recovery');
    const c = newClient();
    await c.auth.setSession({ access_token: fragment.get('access_token')!, refresh_token: fragment.get('refresh_token')! });
    expect((await c.auth.updateUser({ password: 'nouveau-1' })).error).toBeNull();
    expect((await newClient().auth.signInWithPassword({ email: u.email, password: 'nouveau-1' })).error).toBeNull();
    const reused = await fetch(link, { redirect: 'manual' });
    expect(reused.headers.get('location')).toMatch(/#error=access_denied&error_code=otp_expired/);
  });

  it('never redirects outside the allowed addresses and reports no provider', async () => {
    const u = await newUser();
    await newClient().auth.resetPasswordForEmail(u.email, { redirectTo: 'https://evil.example/' });
    const [link] = outboxLinks(u.email);
    expect(link).not.toContain('evil');
    const settings = await (await fetch(`${url()}/auth/v1/settings`, { headers: { apikey: KEY } })).json();
    expect(settings.external.discord).toBe(false);
  });
});
