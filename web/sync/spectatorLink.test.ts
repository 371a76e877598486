import { beforeEach, describe, expect, it, vi } from 'vitest';
import { session } from '../core/session';
import { spectatorLinkHtml } from './spectatorLink';

const answer = vi.hoisted(() => ({ value: { data: null as unknown, error: null as unknown } }));

vi.mock('./backend', () => {
  const query = { select: () => query, eq: () => query, maybeSingle: async () => answer.value };
  return { backendClient: { from: () => query } };
});

beforeEach(() => {
  session.currentCampaign = { id: 'c1', name: 'C', gm: 'u-gm' };
  window.history.replaceState(null, '', '/table/ailleurs?c=c1');
});

describe('the spectator link block', () => {
  it.each([
    ['a key', { data: { watch_key: 'a"b' }, error: null }, [`/?voir=a%22b"`, 'id="spCopy"', 'id="spOff"', 'Nouveau lien']],
    ['no key', { data: { watch_key: null }, error: null }, ['Créer un lien spectateur']],
    ['a missing column', { data: null, error: { message: 'column "watch_key" does not exist' } }, ['supabase/migration-006.sql']],
  ])('with %s', async (_case, value, parts) => {
    answer.value = value;
    const html = await spectatorLinkHtml();
    for (const part of parts) expect(html).toContain(part);
  });

  it('points at the site root, whatever page the game master is on', async () => {
    answer.value = { data: { watch_key: 'k1' }, error: null };
    const field = new DOMParser().parseFromString(await spectatorLinkHtml(), 'text/html').querySelector('input')!;
    expect(field.value).toBe(`${window.location.origin}/?voir=k1`);
    expect([field.id, field.className, field.readOnly]).toEqual(['spUrl', 'spurl', true]);
  });
});
