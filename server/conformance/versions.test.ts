// The campaign rows that saves and versions rely on, through the same calls the page makes.
import { beforeAll, describe, expect, it } from 'vitest';
import { KEEP_ONLINE, readOnlineVersion, readOnlineVersions, storeOnlineVersion } from '../../web/sync/versionStore';
import { newTable, type Table } from './clients';

let t: Table;

beforeAll(async () => {
  t = await newTable();
});

describe('campaign versions', () => {
  it('keep the newest thirty: the thirty-first removes the oldest row', async () => {
    for (let i = 1; i <= KEEP_ONLINE + 1; i++) {
      expect(await storeOnlineVersion(t.gm.client, t.campaign, JSON.stringify({ tokens: [], round: i }), `v${i}`)).toBe('stored');
    }
    const listed = await readOnlineVersions(t.gm.client, t.campaign);
    expect(listed).toHaveLength(KEEP_ONLINE);
    expect(listed.map((v) => v.label)).toEqual(Array.from({ length: KEEP_ONLINE }, (_, i) => `v${KEEP_ONLINE + 1 - i}`));
    expect(listed.every((v, i) => i === 0 || v.id < listed[i - 1].id)).toBe(true);
    expect(Number.isFinite(listed[0].t)).toBe(true);
    const { count } = await t.gm.client.from('campaign_backups').select('id', { count: 'exact', head: true }).eq('campaign', t.campaign);
    expect(count).toBe(KEEP_ONLINE);
    expect(await readOnlineVersion(t.gm.client, t.campaign, listed[0].id)).toEqual({ tokens: [], round: KEEP_ONLINE + 1 });
  });

  it('are the game master’s alone', async () => {
    expect(await storeOnlineVersion(t.player.client, t.campaign, '{"tokens":[]}', 'pirate')).toBe('failed');
    expect(await readOnlineVersions(t.player.client, t.campaign)).toEqual([]);
    const [newest] = await readOnlineVersions(t.gm.client, t.campaign);
    expect(await readOnlineVersion(t.outsider.client, t.campaign, newest.id)).toBeNull();
  });
});

describe('a new campaign', () => {
  it('takes its secrets and public state at once, and reads them back', async () => {
    const { data: row, error } = await t.gm.client.from('campaigns').insert({ name: 'Les Ombres d’Étéla', state: { setup: { theme: 'nuit' } } }).select('id,name,gm,invite,state').single();
    expect(error).toBeNull();
    expect(row!.gm).toBe(t.gm.id);
    const secrets = await t.gm.client.from('campaign_secrets').upsert({ campaign: row!.id, state: { tokens: [{ id: 1 }] } });
    expect(secrets.error).toBeNull();
    expect((await t.gm.client.from('campaigns').update({ state: { tokens: [] } }).eq('id', row!.id)).error).toBeNull();
    const read = await t.gm.client.from('campaign_secrets').select('state').eq('campaign', row!.id).maybeSingle();
    expect(read.data).toEqual({ state: { tokens: [{ id: 1 }] } });
  });

  it('takes journal rows inserted by its game master', async () => {
    const res = await t.gm.client.from('journal').insert({ campaign: t.campaign, title: 'Arrivée', body: 'Le port', visibility: 'all' });
    expect(res.error).toBeNull();
    const rows = await t.player.client.from('journal').select('title,body,visibility,created_at,updated_at').eq('campaign', t.campaign);
    expect(rows.data).toMatchObject([{ title: 'Arrivée', body: 'Le port', visibility: 'all' }]);
  });
});
