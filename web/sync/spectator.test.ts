import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { NET, session } from '../core/session';

/** The fake backend's watched campaign, and the channel's handlers by event. */
const fake = vi.hoisted(() => ({
  row: null as Record<string, unknown> | null,
  handlers: {} as Record<string, (message: unknown) => void>,
  config: null as unknown,
  status: null as ((status: string) => void) | null,
}));

vi.mock('./backend', () => ({
  backendClient: {
    rpc: async (name: string) => ({ data: name === 'spectate' ? (fake.row ? [fake.row] : []) : [], error: null }),
    channel: (_name: string, options: { config: unknown }) => {
      fake.config = options.config;
      const channel = {
        on: (_type: string, filter: { event: string }, handler: (message: unknown) => void) => {
          fake.handlers[filter.event] = handler;
          return channel;
        },
        subscribe: (onStatus: (status: string) => void) => {
          fake.status = onStatus;
          return channel;
        },
      };
      return channel;
    },
  },
}));

const { INVALID_LINK_TEXT, LINK_ENDED_TEXT, SPECTATOR_REREAD_MS, startSpectator } = await import('./spectator');

const calls: { name: string; args: unknown[] }[] = [];

beforeEach(() => {
  calls.length = 0;
  fake.handlers = {};
  fake.row = null;
  NET.chan = null;
  document.body.className = '';
  document.body.innerHTML = '<h1 id="campTitle"></h1><div id="feed"></div>';
  for (const name of ['showSignIn', 'applyRemoteState', 'applyMove', 'enterTable', 'followPartyScene'] as const) {
    provideRoutine(name, ((...args: unknown[]) => void calls.push({ name, args })) as never);
  }
  provideRoutine('findTokenAnywhere', () => undefined);
  vi.spyOn(window, 'setInterval').mockImplementation(() => 0 as never);
});

describe('a spectator link', () => {
  it('that no campaign holds leads to the sign-in page with its message', async () => {
    await startSpectator('old');
    expect(calls).toEqual([{ name: 'showSignIn', args: [INVALID_LINK_TEXT] }]);
    expect(session.spectator).toBe(false);
  });

  it('opens the campaign read-only, listening to the nine events only', async () => {
    fake.row = { id: 'c1', name: 'La Crypte', state: { tokens: [] } };
    await startSpectator('k1');
    expect([session.role, session.spectator, NET.on, document.title]).toEqual(['player', true, true, 'La Crypte · Mirecrest (spectateur)']);
    expect(document.body.className).toBe('role-player role-spectator intable');
    expect(fake.config).toEqual({ broadcast: { self: false, watch_key: 'k1' } });
    expect(Object.keys(fake.handlers).sort()).toEqual(['cam', 'chatclear', 'chatdel', 'delta', 'mv', 'ping', 'refetch', 'state', 'vfx']);
  });

  it('recognises the game master’s moves once the server has relayed one of his own events', async () => {
    fake.row = { id: 'c1', name: 'La Crypte', state: { tokens: [] } };
    await startSpectator('k1');
    const mv = { event: 'mv', payload: { id: 8, x: 1, y: 1 }, meta: { sender: 'u-gm' } };
    fake.handlers.mv(mv);
    fake.handlers.state({ event: 'state', payload: { s: '{"tokens":[]}', away: [] }, meta: { sender: 'u-gm' } });
    fake.handlers.mv(mv);
    fake.handlers.mv({ ...mv, meta: { sender: 'u-player' } });
    expect(calls.filter((call) => call.name !== 'enterTable' && call.name !== 'followPartyScene').map((call) => call.name)).toEqual(['applyRemoteState', 'applyMove']);
  });

  it('applies the game master’s very first drag when the watch procedure names him', async () => {
    fake.row = { id: 'c1', name: 'La Crypte', state: { tokens: [] }, gm: 'u-gm' };
    await startSpectator('k1');
    fake.handlers.mv({ event: 'mv', payload: { id: 8, x: 1, y: 1 }, meta: { sender: 'u-gm' } });
    fake.handlers.mv({ event: 'mv', payload: { id: 8, x: 2, y: 2 }, meta: { sender: 'u-player' } });
    expect(calls.filter((call) => call.name === 'applyMove').map((call) => call.args)).toEqual([[{ id: 8, x: 1, y: 1 }]]);
  });

  it.each([
    ['the channel closes', async () => fake.status!('CLOSED')],
    ['a "refetch" finds no campaign', async () => fake.handlers.refetch({ event: 'refetch', payload: { away: [] }, meta: { sender: 'u-gm' } })],
  ])('tells him when the key was renewed and %s', async (_case, happen) => {
    fake.row = { id: 'c1', name: 'La Crypte', state: { tokens: [] }, gm: 'u-gm' };
    await startSpectator('k1');
    fake.row = null;
    await happen();
    await vi.waitFor(() => expect(document.getElementById('spectbar')?.textContent).toContain(LINK_ENDED_TEXT));
    expect(calls.filter((call) => call.name === 'applyRemoteState')).toEqual([]);
  });

  it('reads the stored table again after a missed publication, at most so often, and takes it once it holds that one', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    fake.row = { id: 'c1', name: 'La Crypte', state: { tokens: [] }, gm: 'u-gm' };
    await startSpectator('k1');
    provideRoutine('applyStateDelta', () => 'gap');
    const stored = (round: number, n: number) => (fake.row = { id: 'c1', name: 'La Crypte', gm: 'u-gm', state: { tokens: [], round, publication: { e: 'p1', n } } });
    const delta = async (n: number) => {
      fake.handlers.delta({ event: 'delta', payload: { s: '{}', e: 'p1', n, away: [] }, meta: { sender: 'u-gm' } });
      await new Promise((done) => setTimeout(done, 0));
    };
    const taken = () => calls.filter((call) => call.name === 'applyRemoteState').map((call) => (call.args[0] as { round: number }).round);
    stored(1, 4);
    await delta(5);
    stored(2, 6);
    await delta(6);
    expect(taken()).toEqual([]);
    vi.setSystemTime(Date.now() + SPECTATOR_REREAD_MS);
    await delta(6);
    expect(taken()).toEqual([2]);
    vi.useRealTimers();
  });

  it('says nothing while the key still opens the campaign', async () => {
    fake.row = { id: 'c1', name: 'La Crypte', state: { tokens: [] }, gm: 'u-gm' };
    await startSpectator('k1');
    fake.status!('CLOSED');
    await new Promise((done) => setTimeout(done, 0));
    expect(document.getElementById('spectbar')).toBeNull();
  });
});
