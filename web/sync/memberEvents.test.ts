import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NET, session } from '../core/session';

/** What reached the backend: procedure calls, and the channel's direct broadcasts. */
const fake = vi.hoisted(() => ({
  calls: [] as { name: string; args: Record<string, unknown> }[],
  sent: [] as unknown[],
  /** Answers of the procedure calls to come, in order; held until the test releases them. */
  answers: [] as Array<(result: { error: { message: string } | null }) => void>,
}));

vi.mock('./backend', () => ({
  backendClient: {
    rpc: (name: string, args: Record<string, unknown>) => {
      fake.calls.push({ name, args });
      return new Promise((done) => fake.answers.push(done));
    },
  },
}));

const { broadcast } = await import('./channel');
const { isOwnEcho, senderOf, withoutStamp } = await import('./memberEvents');

const GM = 'u-gm';
const ME = 'u-me';
const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  fake.calls.length = 0;
  fake.sent.length = 0;
  fake.answers.length = 0;
  session.spectator = false;
  session.currentUser = { id: ME, email: '', name: 'Moi' };
  session.currentCampaign = { id: 'c1', name: 'C', gm: GM };
  NET.chan = { send: async (message: unknown) => void fake.sent.push(message) } as never;
});

describe('sending an event', () => {
  it('goes through the procedure for a player, one call after the other, in order', async () => {
    session.role = 'player';
    broadcast('mv', { id: 1, x: 2, y: 3 });
    broadcast('mv', { id: 1, x: 4, y: 3 });
    await settle();
    // The second waits for the first's answer, so that the last position is the one that stays.
    expect(fake.calls).toEqual([{ name: 'send_campaign_event', args: { campaign_id: 'c1', event: 'mv', payload: { id: 1, x: 2, y: 3 } } }]);
    fake.answers[0]({ error: { message: 'refusé' } });
    await settle();
    expect(fake.calls.map((call) => call.args.payload)).toEqual([{ id: 1, x: 2, y: 3 }, { id: 1, x: 4, y: 3 }]);
    expect(fake.sent).toEqual([]);
  });

  it('is broadcast directly by the game master, and not at all by a spectator', async () => {
    session.role = 'gm';
    broadcast('state', { s: '{}', away: [] });
    session.role = 'player';
    session.spectator = true;
    broadcast('ping', {});
    await settle();
    expect(fake.sent).toEqual([{ type: 'broadcast', event: 'state', payload: { s: '{}', away: [] } }]);
    expect(fake.calls).toEqual([]);
  });
});

describe('the sender of a received event', () => {
  const cases: { name: string; message: Parameters<typeof senderOf>[0]; sender: string | undefined; echo: boolean }[] = [
    { name: 'our server’s stamp wins over the payload', message: { event: 'mv', payload: { by: GM }, meta: { sender: 'u-p' } }, sender: 'u-p', echo: false },
    { name: 'the procedure’s stamp on a hosted deployment', message: { event: 'mv', payload: { id: 1, by: 'u-p' } }, sender: 'u-p', echo: false },
    { name: 'a hosted direct broadcast is the game master’s', message: { event: 'state', payload: { s: '{}' } }, sender: GM, echo: false },
    { name: 'a stamp that is no text names nobody', message: { event: 'mv', payload: { by: 7 } }, sender: undefined, echo: false },
    { name: 'a stamp from our server that is no text names nobody', message: { event: 'mv', payload: {}, meta: { sender: 7 } }, sender: undefined, echo: false },
    { name: 'one’s own event back from the procedure', message: { event: 'mv', payload: { by: ME }, meta: { sender: ME } }, sender: ME, echo: true },
    { name: 'one’s own direct broadcast from another tab', message: { event: 'members', payload: {}, meta: { sender: ME } }, sender: ME, echo: false },
  ];
  it.each(cases)('$name', ({ message, sender, echo }) => {
    expect(senderOf(message)).toBe(sender);
    expect(isOwnEcho(message)).toBe(echo);
  });

  it('reaches the handlers without the stamp', () => {
    expect(withoutStamp({ id: 1, by: 'u-p' })).toEqual({ id: 1 });
    const untouched = { id: 1 };
    expect(withoutStamp(untouched)).toBe(untouched);
    expect(withoutStamp(null)).toBe(null);
  });
});
