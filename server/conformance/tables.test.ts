import { beforeAll, describe, expect, it } from 'vitest';
import { request } from 'node:http';
import { KEY, newTable, newUser, url, type Table, type User } from './clients';

let t: Table;
let player2: User;

beforeAll(async () => {
  t = await newTable();
  player2 = await newUser('Bryn');
  await player2.client.rpc('join_campaign', { code: t.invite });
});

type Role = 'gm' | 'player' | 'outsider' | 'anon';
const clientOf = (role: Role) => (role === 'anon' ? t.anon : t[role].client);
const ROLES: Role[] = ['gm', 'player', 'outsider', 'anon'];

describe('reads by role', () => {
  const cases: Array<[string, (r: Role) => Promise<number>, Record<Role, number>]> = [
    ['campaigns by id', async (r) => (await clientOf(r).from('campaigns').select('id, name').eq('id', t.campaign)).data!.length,
      { gm: 1, player: 1, outsider: 0, anon: 0 }],
    ['members of the campaign', async (r) => (await clientOf(r).from('members').select('user_id, role').eq('campaign', t.campaign)).data!.length,
      { gm: 3, player: 3, outsider: 0, anon: 0 }],
    ['campaign_secrets', async (r) => (await clientOf(r).from('campaign_secrets').select('state').eq('campaign', t.campaign)).data!.length,
      { gm: 1, player: 0, outsider: 0, anon: 0 }],
    ['campaign_backups', async (r) => (await clientOf(r).from('campaign_backups').select('id').eq('campaign', t.campaign)).data!.length,
      { gm: 1, player: 0, outsider: 0, anon: 0 }],
  ];
  beforeAll(async () => {
    expect((await t.gm.client.from('campaign_secrets').upsert({ campaign: t.campaign, state: { hidden: 1 } })).error).toBeNull();
    expect((await t.gm.client.from('campaign_backups').insert({ campaign: t.campaign, state: {}, label: 'v1' })).error).toBeNull();
  });
  for (const [name, read, expected] of cases) {
    it.each(ROLES)(`${name} as %s`, async (role) => {
      expect(await read(role)).toBe(expected[role]);
    });
  }

  it('hides the watch key from players and embeds profile names', async () => {
    await t.gm.client.from('profiles').upsert({ id: t.gm.id, name: 'Maître' });
    expect((await t.gm.client.from('campaigns').update({ watch_key: 'wk-' + t.campaign }).eq('id', t.campaign)).error).toBeNull();
    const gmRow = await t.gm.client.from('campaigns').select('watch_key').eq('id', t.campaign).single();
    const playerRow = await t.player.client.from('campaigns').select('watch_key, theme:state->theme').eq('id', t.campaign).single();
    expect(gmRow.data!.watch_key).toBe('wk-' + t.campaign);
    expect(playerRow.data).toEqual({ watch_key: null, theme: 'nuit' });
    const names = await t.player.client.from('members').select('user_id, role, profiles(name)').eq('campaign', t.campaign);
    const gm = names.data!.find((m) => m.user_id === t.gm.id) as unknown as { profiles: { name: string } };
    expect(gm.profiles.name).toBe('Maître');
    const outsider = await t.outsider.client.from('profiles').select('name').eq('id', t.gm.id);
    expect(outsider.data).toEqual([]);
  });
});

describe('writes by role', () => {
  it.each(ROLES)('player_tokens upsert as %s', async (role) => {
    const res = await clientOf(role).from('player_tokens')
      .upsert({ campaign: t.campaign, token_id: 100 + ROLES.indexOf(role), owner: t.gm.id, data: { hp: 3 } }, { onConflict: 'campaign,token_id' })
      .select();
    if (role === 'gm' || role === 'player') {
      expect(res.error).toBeNull();
      // The owner is always the writer, whatever was sent.
      expect(res.data![0].owner).toBe(t[role].id);
    } else {
      expect(res.error?.code).toBe('42501');
    }
  });

  it('lets a player upsert only his own token rows, and read only those', async () => {
    const again = await t.player.client.from('player_tokens').upsert({ campaign: t.campaign, token_id: 101, data: { hp: 9 } }, { onConflict: 'campaign,token_id' }).select();
    expect(again.data![0].data).toEqual({ hp: 9 });
    const steal = await player2.client.from('player_tokens').upsert({ campaign: t.campaign, token_id: 101, data: { hp: 0 } }, { onConflict: 'campaign,token_id' });
    expect(steal.error?.code).toBe('42501');
    expect((await player2.client.from('player_tokens').select('token_id').eq('campaign', t.campaign)).data).toEqual([]);
    expect((await t.gm.client.from('player_tokens').select('token_id').eq('campaign', t.campaign)).data!.length).toBe(2);
  });

  it.each(ROLES)('messages insert as %s', async (role) => {
    const res = await clientOf(role).from('messages').insert({ campaign: t.campaign, data: { text: role }, to_users: null });
    expect(res.error?.code ?? null).toBe(role === 'gm' || role === 'player' ? null : '42501');
  });

  it('shows a private line only to its author and recipients', async () => {
    const ins = await t.player.client.from('messages').insert({ campaign: t.campaign, author: t.gm.id, data: { text: 'psst' }, to_users: [t.gm.id] }).select('id, author').single();
    expect(ins.data!.author).toBe(t.player.id);
    const seen = async (u: User) => (await u.client.from('messages').select('id').eq('id', ins.data!.id)).data!.length;
    expect([await seen(t.gm), await seen(t.player), await seen(player2)]).toEqual([1, 1, 0]);
  });

  it('lets authors delete their lines and the game master delete any', async () => {
    const mine = await player2.client.from('messages').insert({ campaign: t.campaign, data: { text: 'x' } }).select('id').single();
    const other = await t.gm.client.from('messages').insert({ campaign: t.campaign, data: { text: 'y' } }).select('id').single();
    expect((await player2.client.from('messages').delete().eq('id', other.data!.id).select('id')).data).toEqual([]);
    expect((await player2.client.from('messages').delete().eq('id', mine.data!.id).select('id')).data).toEqual([{ id: mine.data!.id }]);
    expect((await t.gm.client.from('messages').delete().eq('id', other.data!.id).select('id')).data).toEqual([{ id: other.data!.id }]);
  });

  it('keeps journal visibility', async () => {
    const add = (vis: string) => t.player.client.from('journal').insert({ campaign: t.campaign, title: vis, body: '', visibility: vis }).select('id').single();
    const ids = { all: (await add('all')).data!.id, gm: (await add('gm')).data!.id, me: (await add('me')).data!.id };
    const titles = async (u: User) => (await u.client.from('journal').select('title').eq('campaign', t.campaign).order('title')).data!.map((r) => r.title);
    expect(await titles(t.gm)).toEqual(['all', 'gm']);
    expect(await titles(player2)).toEqual(['all']);
    expect(await titles(t.player)).toEqual(['all', 'gm', 'me']);
    expect((await t.gm.client.from('journal').update({ body: 'b' }).eq('id', ids.me).select()).data).toEqual([]);
    expect((await t.gm.client.from('journal').update({ body: 'b' }).eq('id', ids.all).select()).data!.length).toBe(1);
    expect((await add('secret')).error?.code).toBe('23514');
  });

  it('keeps each library to its owner', async () => {
    const mine = await t.player.client.from('library').insert({ kind: 'char', name: 'Elfe', data: { a: 1 } }).select('id, owner').single();
    expect(mine.data!.owner).toBe(t.player.id);
    expect((await player2.client.from('library').select('id')).data).toEqual([]);
    expect((await t.anon.from('library').insert({ kind: 'map', name: 'x', data: {} })).error?.code).toBe('42501');
  });

  it('lets users write only their own profile', async () => {
    expect((await t.player.client.from('profiles').upsert({ id: t.player.id, name: 'Aldric' })).error).toBeNull();
    expect((await t.player.client.from('profiles').upsert({ id: t.gm.id, name: 'Pirate' })).error?.code).toBe('42501');
    expect((await t.player.client.from('profiles').update({ name: 'Pirate' }).eq('id', t.gm.id).select()).data).toEqual([]);
  });

  it('refuses member rows from clients and lets only the GM remove players', async () => {
    expect((await t.outsider.client.from('members').insert({ campaign: t.campaign, user_id: t.outsider.id, role: 'player' })).error?.code).toBe('42501');
    expect((await t.player.client.from('members').delete().eq('campaign', t.campaign).eq('user_id', player2.id).select()).data).toEqual([]);
    expect((await t.gm.client.from('members').delete().eq('campaign', t.campaign).eq('user_id', t.gm.id).select()).data).toEqual([]);
    const gone = await t.gm.client.from('members').delete().eq('campaign', t.campaign).eq('user_id', player2.id).select('user_id');
    expect(gone.data).toEqual([{ user_id: player2.id }]);
    expect((await player2.client.from('campaigns').select('id').eq('id', t.campaign)).data).toEqual([]);
  });
});

describe('procedures', () => {
  it('joins by code ignoring case, keeps roles, refuses anon', async () => {
    expect((await t.outsider.client.rpc('join_campaign', { code: 'nope99' })).data).toBeNull();
    expect((await t.gm.client.rpc('join_campaign', { code: t.invite })).data).toBe(t.campaign);
    const role = await t.gm.client.from('members').select('role').eq('campaign', t.campaign).eq('user_id', t.gm.id).single();
    expect(role.data!.role).toBe('gm');
    expect((await t.anon.rpc('join_campaign', { code: t.invite })).error).not.toBeNull();
  });

  it('shows spectators the campaign and its public lines only', async () => {
    const key = 'wk-' + t.campaign;
    await t.gm.client.from('campaigns').update({ watch_key: key }).eq('id', t.campaign);
    expect((await t.anon.rpc('spectate', { k: '' })).data).toEqual([]);
    const rows = (await t.anon.rpc('spectate', { k: key })).data;
    expect(rows).toEqual([{ id: t.campaign, name: 'Essai', state: { theme: 'nuit' }, gm: t.gm.id }]);
    const lines = (await t.anon.rpc('spectate_messages', { k: key })).data as Array<Record<string, unknown>>;
    expect(lines.length).toBeGreaterThan(0);
    expect(lines.every((l) => (l.data as { text: string }).text !== 'psst')).toBe(true);
    // The page shows a line as a character only when its author owns it: each line names him.
    const gmLine = lines.find((l) => (l.data as { text: string }).text === 'gm');
    expect(gmLine).toMatchObject({ author: t.gm.id, author_name: 'Maître' });
    expect(lines.map((l) => l.id)).toEqual([...lines.map((l) => l.id)].sort((a, b) => Number(b) - Number(a)));
  });
});

// Declares a body far over the cap and sends only its start: the answer must come before the rest.
function oversizedStatus(target: string, token: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const req = request(target, { method: 'POST', headers: { apikey: KEY, authorization: `Bearer ${token}`,
      'content-type': 'application/json', 'content-length': String(17 * 1024 * 1024) } }, (res) => {
      resolve(res.statusCode!);
      req.destroy();
    });
    req.on('error', reject);
    req.write('{"name":"big","state":"' + 'x'.repeat(1024));
  });
}

describe('bad input', () => {
  const raw = (path: string, init: RequestInit = {}) =>
    fetch(`${url()}/rest/v1/${path}`, { ...init, headers: { apikey: KEY, authorization: `Bearer ${t.gm.token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });

  it.each([
    ['unknown table', () => t.gm.client.from('nope').select('*'), 'PGRST205'],
    ['unknown column', () => t.gm.client.from('campaigns').select('nope'), '42703'],
    ['unknown filter column', () => t.gm.client.from('campaigns').select('id').eq('nope', 1), '42703'],
    ['unsupported operator', () => t.gm.client.from('campaigns').select('id').like('name', '%a%'), 'PGRST100'],
    ['single with no row', () => t.gm.client.from('campaigns').select('id').eq('id', 'none').single(), 'PGRST116'],
    ['unknown body column', () => t.gm.client.from('campaigns').insert({ name: 'x', nope: 1 }), 'PGRST204'],
    ['name too long', () => t.gm.client.from('campaigns').insert({ name: 'x'.repeat(61) }), '23514'],
  ])('%s', async (_name, call, code) => {
    const { error } = await call();
    expect(error?.code).toBe(code);
  });

  it('answers malformed JSON, oversized bodies and bad tokens with the error shape', async () => {
    const bad = await raw('campaigns', { method: 'POST', body: '{"name":' });
    expect(bad.status).toBe(400);
    expect((await bad.json()).code).toBe('PGRST102');
    expect(await oversizedStatus(`${url()}/rest/v1/campaigns`, t.gm.token)).toBe(413);
    const forged = await fetch(`${url()}/rest/v1/campaigns`, { headers: { apikey: KEY, authorization: `Bearer ${t.gm.token.slice(0, -3)}xyz` } });
    expect(forged.status).toBe(401);
    const nokey = await fetch(`${url()}/rest/v1/campaigns`, { headers: { apikey: 'wrong' } });
    expect(nokey.status).toBe(401);
    expect((await t.gm.client.from('campaigns').select('id').eq('name', 'big')).data).toEqual([]);
  });

  it('deletes a campaign with its dependent rows, by its GM only', async () => {
    const { data } = await t.gm.client.from('campaigns').insert({ name: 'Jetable' }).select('id').single();
    expect((await t.player.client.from('campaigns').delete().eq('id', data!.id).select('id')).data).toEqual([]);
    expect((await t.gm.client.from('campaigns').delete().eq('id', data!.id).select('id')).data).toEqual([{ id: data!.id }]);
    expect((await t.gm.client.from('members').select('user_id').eq('campaign', data!.id)).data).toEqual([]);
  });
});
