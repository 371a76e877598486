import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** The campaign row the fake backend answers, and the filters it was asked with. */
const backend = vi.hoisted(() => ({ row: null as unknown, asked: [] as unknown[] }));

vi.mock('./backend', () => ({
  backendClient: {
    from: (table: string) => ({
      select: (columns: string) => ({
        eq: (column: string, value: unknown) => ({
          maybeSingle: async () => {
            backend.asked.push([table, columns, column, value]);
            return { data: backend.row, error: null };
          },
        }),
      }),
    }),
  },
}));
import { board } from '../board/boardState';
import { provideRoutine } from '../core/routines';
import { NET, session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { onTableChange, type ChangeRecord } from '../core/table-changes';
import type { Token } from '../model/token';
import { acknowledgeOwnEdits, takeOwnSnapshot } from './ownEdits';
import { applyRemoteState, applyStateDelta, followPartyScene, holdsPublication, refetchPublicState } from './remoteState';

const PLAYER = 'u-p';

const token = (id: number, extra: Partial<Token> = {}): Token =>
  ({ id, name: 'T' + id, color: '#000000', x: 0, y: 0, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...extra }) as Token;

/** The game master's projection of scene `scene` with these tokens. */
const received = (tokens: Token[], extra: Record<string, unknown> = {}) => ({
  scene: 's1',
  partyScene: 's1',
  scenes: [{ id: 's1', name: 'Port' }],
  tokens: structuredClone(tokens),
  walls: [{ id: 'w1', x1: 0, y1: 0, x2: 64, y2: 0 }],
  maps: [],
  ...extra,
});

let changes: ChangeRecord[];
let transitions: string[];
onTableChange((change) => void changes.push(change));

beforeEach(() => {
  vi.useFakeTimers();
  replaceTable(state, initialTableState());
  changes = [];
  transitions = [];
  provideRoutine('playSceneTransition', (scene) => void transitions.push(scene.id));
  Object.assign(session, { role: 'player', spectator: false, currentUser: { id: PLAYER, email: '', name: 'P' }, currentCampaign: { id: 'c1', name: 'C', gm: 'u-gm' } });
  Object.assign(NET, { lastScene: null });
  localStorage.clear();
  applyRemoteState(received([token(1, { owner: PLAYER, hp: 10 }), token(2)]));
  takeOwnSnapshot();
  changes = [];
});

afterEach(() => {
  vi.useRealTimers();
  session.role = 'local';
  board.dragState = null;
});

describe('applyRemoteState', () => {
  it.each([
    ['not yet held by the game master’s table', false, { hp: 4, x: 3, max: 12 }],
    ['held by the game master’s table', true, { hp: 10, x: 3, max: 12 }],
  ])('lays over it the player’s own edit %s, and takes every other field', (_case, held, expected) => {
    state.tokens[0].hp = 4;
    applyRemoteState(received([token(1, { owner: PLAYER, hp: 10, x: 3, max: 12 }), token(2, { hp: 3 })]));
    if (held) {
      acknowledgeOwnEdits({ [PLAYER]: Number.MAX_SAFE_INTEGER });
      applyRemoteState(received([token(1, { owner: PLAYER, hp: 10, x: 3, max: 12 }), token(2, { hp: 3 })]));
    }
    expect(state.tokens[0]).toMatchObject(expected);
    expect(state.tokens[1].hp).toBe(3);
  });

  it('keeps the dragged token under the pointer and goes on dragging the received one', () => {
    const dragged = state.tokens[0];
    dragged.x = 7;
    board.dragState = { kind: 'tok', token: dragged, ox: 0, oy: 0, sx: 0, sy: 0, group: [] };
    applyRemoteState(received([token(1, { owner: PLAYER, x: 2, hp: 6 }), token(2)]));
    const now = state.tokens[0];
    expect(now).toMatchObject({ x: 7, hp: 6 });
    expect(board.dragState).toMatchObject({ token: now });
  });

  it('reaches the views as one record of a whole table from the network, and is not saved', () => {
    const saves: unknown[] = [];
    provideRoutine('doSave', () => void saves.push(1));
    applyRemoteState(received([token(1, { x: 5 }), token(2)]));
    expect(changes).toEqual([{ whole: true, origin: 'remote' }]);
    expect(saves).toEqual([]);
  });

  it('plays the title card of a new scene, but not for the first table received', () => {
    expect(transitions).toEqual([]);
    expect(NET.lastScene).toBe('s1');
    applyRemoteState(received([], { scene: 's2', partyScene: 's2', scenes: [{ id: 's2', name: 'Cave' }] }));
    applyRemoteState(received([], { scene: 's2', partyScene: 's2', scenes: [{ id: 's2', name: 'Cave' }] }));
    expect(transitions).toEqual(['s2']);
  });

  it('fills the lists neither the received nor the open table holds, and checks its tokens', () => {
    Object.assign(state, { maps: null, walls: null, doors: null, sources: null });
    applyRemoteState({ tokens: [token(3, { size: 'x' as never }), 'junk'] });
    expect([state.maps, state.walls, state.doors, state.sources, state.marks]).toEqual([[], [], [], [], []]);
    expect(state.tokens).toEqual([expect.objectContaining({ id: 3, size: 1 })]);
  });

  it.each([
    ['a table without tokens', { scene: 's1' }, 'player'],
    ['a text', 'state', 'player'],
    ['a table, on the game master’s page', received([]), 'gm'],
  ] as const)('ignores %s', (_name, incoming, role) => {
    session.role = role;
    applyRemoteState(incoming);
    expect(state.tokens.map((t) => t.id)).toEqual([1, 2]);
  });

  it('drops the selection of a token that is no longer shown', async () => {
    const { ui } = await import('../core/state');
    ui.selectedTokenId = 2;
    applyRemoteState(received([token(1, { owner: PLAYER })]));
    expect(ui.selectedTokenId).toBeNull();
  });
});

describe('applyStateDelta', () => {
  const label = (n: number, e = 'p1') => ({ e, n });
  const delta = (fields: Record<string, unknown>) => JSON.stringify({ sc: 's1', ...fields });
  beforeEach(() => {
    applyRemoteState(received([token(1, { owner: PLAYER, hp: 10 }), token(2)]), label(3));
    takeOwnSnapshot();
    changes = [];
  });

  it.each([
    ['the next publication', label(4), 'applied', 3, true],
    ['a publication it holds', label(3), 'held', 0, true],
    ['a later one, after a missed one', label(6), 'gap', 3, false],
    ['one of another stream', label(1, 'p2'), 'gap', 3, false],
  ] as const)('lays %s over the table, and says whether it holds the publication exactly', (_case, given, outcome, x, exact) => {
    expect(applyStateDelta(given, delta({ t: [token(2, { x: 3 })] }))).toBe(outcome);
    expect(state.tokens[1].x).toBe(x);
    expect(holdsPublication(given)).toBe(exact);
  });

  it('never lays a delta over another scene’s table, and an unreadable one only says a publication was missed', () => {
    expect(applyStateDelta(label(4), JSON.stringify({ sc: 's2', rm: [2] }))).toBe('gap');
    expect(applyStateDelta(label(5), '{oops')).toBe('gap');
    expect(state.tokens.map((t) => t.id)).toEqual([1, 2]);
    expect(changes).toEqual([]);
  });

  it('reaches the views as one record naming what changed, and keeps the player’s own edit and drag', () => {
    state.tokens[0].hp = 4;
    const dragged = state.tokens[1];
    dragged.x = 7;
    board.dragState = { kind: 'tok', token: dragged, ox: 0, oy: 0, sx: 0, sy: 0, group: [] };
    applyStateDelta(label(4), delta({ t: [token(1, { owner: PLAYER, hp: 10, max: 12 }), token(2, { x: 2, hp: 6 })], k: { round: 2 } }));
    expect(state.tokens[0]).toMatchObject({ hp: 4, max: 12 });
    expect(state.tokens[1]).toMatchObject({ x: 7, hp: 6 });
    expect(board.dragState).toMatchObject({ token: state.tokens[1] });
    expect(state.round).toBe(2);
    expect(changes).toEqual([{ tokens: [1, 2], order: true, origin: 'remote' }]);
  });

  it('drops the selection of a token it removes', async () => {
    const { ui } = await import('../core/state');
    ui.selectedTokenId = 2;
    applyStateDelta(label(4), delta({ rm: [2] }));
    expect([state.tokens.map((t) => t.id), ui.selectedTokenId]).toEqual([[1], null]);
  });

  it('is skipped once a whole table of a later publication came, and a stored table says its own publication', () => {
    applyRemoteState({ ...received([token(1)]), publication: label(9) }, label(5));
    expect([holdsPublication(label(9)), holdsPublication(label(10))]).toEqual([true, false]);
    expect(state).not.toHaveProperty('publication');
  });
});

describe('followPartyScene', () => {
  const twoScenes = () => {
    state.scene = 's1';
    state.partyScene = 's2';
    state.walls = [];
    state.scenes = [{ id: 's1', name: 'Port' } as never, { id: 's2', name: 'Cave', walls: [{ id: 'w9', x1: 0, y1: 0, x2: 1, y2: 1 }], tokens: [] } as never];
  };

  it.each([
    ['player', 's2', 'w9'],
    ['gm', 's1', undefined],
  ] as const)('a %s’s board shows scene %s', (role, shown, wall) => {
    session.role = role;
    twoScenes();
    followPartyScene();
    expect(state.scene).toBe(shown);
    expect(state.walls?.[0]?.id).toBe(wall);
    // The scene left keeps what its top level held.
    expect(state.scenes?.[0]?.walls).toEqual([]);
  });
});

describe('refetchPublicState', () => {
  it('applies the table published on the campaign row', async () => {
    const applied: unknown[] = [];
    provideRoutine('applyRemoteState', (table) => void applied.push(table));
    backend.row = { state: received([token(5)]) };
    await refetchPublicState();
    backend.row = { state: null };
    await refetchPublicState();
    expect(backend.asked).toEqual([
      ['campaigns', 'state', 'id', 'c1'],
      ['campaigns', 'state', 'id', 'c1'],
    ]);
    expect(applied).toEqual([expect.objectContaining({ tokens: [expect.objectContaining({ id: 5 })] })]);
  });
});
