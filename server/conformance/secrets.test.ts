import { beforeAll, describe, expect, it } from 'vitest';
import { KEY, newTable, newUser, url, type Table, type User } from './clients';

// Invitation codes, watch keys and other players' rows are secrets: no write may take one, or tell
// whether one exists.

let victim: Table;
let attacker: User;
let attackerCampaign: string;

beforeAll(async () => {
  victim = await newTable();
  attacker = await newUser('Pirate');
  const { data, error } = await attacker.client.from('campaigns').insert({ name: 'Piège' }).select('id').single();
  if (error) throw new Error(error.message);
  attackerCampaign = (data as { id: string }).id;
});

// The whole answer to a write, as the client's fetch sees it; no user writes as anon.
async function answer(user: User | null, method: string, path: string, body: unknown) {
  const res = await fetch(`${url()}/rest/v1/${path}`, {
    method, body: JSON.stringify(body),
    headers: { apikey: KEY, authorization: `Bearer ${user?.token ?? KEY}`, 'content-type': 'application/json' },
  });
  return { status: res.status, body: await res.json() };
}

describe('invitation codes', () => {
  it('cannot be taken by another campaign in any case: a newcomer typing the code lands in its own campaign', async () => {
    for (const code of [victim.invite.toUpperCase(), victim.invite]) {
      const { error } = await attacker.client.from('campaigns').update({ invite: code }).eq('id', attackerCampaign);
      expect(error?.code, code).toBe('42501');
    }
    const newcomer = await newUser('Nouveau');
    const joined = await newcomer.client.rpc('join_campaign', { code: victim.invite.toUpperCase() });
    expect(joined.data).toBe(victim.campaign);
  });

  it('are stored in lower case and checked for their form', async () => {
    const { data, error } = await attacker.client.from('campaigns').update({ invite: 'H8T3MW' }).eq('id', attackerCampaign).select('invite').single();
    expect(error).toBeNull();
    expect(data).toEqual({ invite: 'h8t3mw' });
    for (const code of ['h8t3m', 'h8t3mwx', 'h8t3m0', 'h8t3mi', 'h8t 3m']) {
      const refused = await attacker.client.from('campaigns').update({ invite: code }).eq('id', attackerCampaign);
      expect(refused.error?.code, code).toBe('23514');
    }
  });
});

describe('a write meeting a secret', () => {
  it('answers exactly like a write the row rules refuse', async () => {
    const { error } = await victim.gm.client.from('campaigns').update({ watch_key: `veille-${victim.campaign}` }).eq('id', victim.campaign);
    expect(error).toBeNull();
    expect((await victim.player.client.from('player_tokens').insert({ campaign: victim.campaign, token_id: 41, data: {} })).error).toBeNull();
    const intruder = await newUser('Intrus');
    expect((await intruder.client.rpc('join_campaign', { code: victim.invite })).data).toBe(victim.campaign);

    // What the row rules answer when they refuse a write on each table.
    const refused = {
      campaigns: await answer(null, 'POST', 'campaigns', { name: 'x' }),
      player_tokens: await answer(attacker, 'POST', 'player_tokens', { campaign: victim.campaign, token_id: 42, data: {} }),
    };
    expect(refused.campaigns).toMatchObject({ status: 403, body: { code: '42501' } });
    const probes: Array<[string, Promise<{ status: number; body: unknown }>, keyof typeof refused]> = [
      ['an invitation code', answer(attacker, 'PATCH', `campaigns?id=eq.${attackerCampaign}`, { invite: victim.invite }), 'campaigns'],
      ['a watch key', answer(attacker, 'PATCH', `campaigns?id=eq.${attackerCampaign}`, { watch_key: `veille-${victim.campaign}` }), 'campaigns'],
      ["another player's token id", answer(intruder, 'POST', 'player_tokens', { campaign: victim.campaign, token_id: 41, data: {} }), 'player_tokens'],
    ];
    for (const [name, probe, table] of probes) expect(await probe, name).toEqual(refused[table]);
    // A row the writer reads anyway is no secret: his own token id still answers as a duplicate.
    const own = await answer(victim.player, 'POST', 'player_tokens', { campaign: victim.campaign, token_id: 41, data: {} });
    expect(own.status).toBe(409);
  });
});
