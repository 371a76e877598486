import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CELL_SIZE as C, initialTableState, mergeIntoTable, writableTable as state } from '../core/state';
import { session } from '../core/session';
import { provideRoutine, routines } from '../core/routines';
import type { Mark } from '../model/board';
import type { EffectArea } from './catalogue';
import { drawVfx, MAX_EMITTED_PER_FRAME, stepEffectInstance } from './engine';
import { drawableArea, engine, MAX_ONE_SHOTS, playVfx } from './effectPlays';
import { newEffectInstance } from './effectInstance';
import { MAX_INSTANCE_PARTICLES } from './particles';
import { MAX_ZONES_PER_PLAYER, ZONE_LIMIT_TEXT, castEffect, receiveVfx, receiveVfxAdd, receiveVfxDel } from './vfxTool';

/** A 2D context that accepts every call; happy-dom draws nothing. */
function fakeContext(): CanvasRenderingContext2D {
  const target: Record<string, unknown> = {
    canvas: { width: 1600, height: 900 },
    globalAlpha: 1,
    getTransform: () => new DOMMatrix(),
    createRadialGradient: () => ({ addColorStop: () => undefined }),
    createLinearGradient: () => ({ addColorStop: () => undefined }),
  };
  return new Proxy(target, {
    get: (t, key: string) => (key in t ? t[key] : () => undefined),
    set: (t, key: string, value) => ((t[key] = value), true),
  }) as unknown as CanvasRenderingContext2D;
}

const ctx = fakeContext();
HTMLCanvasElement.prototype.getContext = (() => fakeContext()) as unknown as HTMLCanvasElement['getContext'];

const area = (fx: string, sh: EffectArea['sh'], len: number): EffectArea => ({ sh, fx, x: 0, y: 0, ex: len, ey: 0 });
const vfxMarks = () => state.marks.filter((m) => m.kind === 'vfx');

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.marks = [];
  engine.oneShots = [];
  engine.lasting.clear();
  engine.last = null;
  session.role = 'gm';
  session.currentUser = { id: 'gm', email: '', name: 'MJ' };
  session.spectator = false;
});

describe('limits of the engine', () => {
  it('a 41st one-shot drops the oldest at once', () => {
    for (let i = 0; i < MAX_ONE_SHOTS + 1; i++) playVfx({ ...area('feu', 'circle', C), x: i }, 0);
    expect(engine.oneShots).toHaveLength(MAX_ONE_SHOTS);
    expect(engine.oneShots[0].v.x).toBe(1);
  });

  it('throws at most 60 new particles a frame and carries the rest', () => {
    // The shield's style throws exactly one particle an emission.
    const inst = newEffectInstance(area('bouclier', 'circle', 20 * C), 0, false);
    inst.acc = 100;
    stepEffectInstance(ctx, inst, 1, 0, { x0: -1e4, y0: -1e4, x1: 1e4, y1: 1e4 });
    expect(inst.ps.length).toBe(MAX_EMITTED_PER_FRAME);
    expect(inst.acc).toBe(40);
  });

  it('keeps at most 700 particles an instance, the newest', () => {
    const inst = newEffectInstance(area('feu', 'circle', 20 * C), 0, false);
    for (let frame = 1; frame <= 30; frame++) {
      inst.acc += 60;
      stepEffectInstance(ctx, inst, frame, 1, { x0: 0, y0: 0, x1: 10, y1: 10 });
    }
    expect(inst.ps.length).toBeLessThanOrEqual(MAX_INSTANCE_PARTICLES);
    expect(Math.min(...inst.ps.map((p) => p.age))).toBe(1);
  });

  it.each([
    ['missile', 0.9 * C],
    ['fleche', 0.45 * C],
  ])('a %s bolt of length 0 flies 240 ms, then bursts where it ends, %f px in radius', (fx, radius) => {
    playVfx(area(fx, 'bolt', 0), 0);
    drawVfx(ctx, 0);
    drawVfx(ctx, 239);
    expect(engine.oneShots.some((i) => i.v.sh === 'burst')).toBe(false);
    drawVfx(ctx, 241);
    expect(engine.oneShots.filter((i) => i.v.sh === 'burst').map((i) => i.v)).toEqual([{ sh: 'burst', fx, x: 0, y: 0, ex: radius, ey: 0 }]);
  });

  it('an equal copy of a zone keeps its running animation; a moved one restarts at full size', () => {
    state.marks = [{ id: 'v1', kind: 'vfx', sh: 'circle', fx: 'toile', x: 0, y: 0, ex: 64, ey: 0 }];
    drawVfx(ctx, 1000);
    const first = engine.lasting.get('v1');
    state.marks = [{ ...state.marks[0] }];
    drawVfx(ctx, 1016);
    expect(engine.lasting.get('v1')).toBe(first);
    state.marks = [{ ...state.marks[0], x: 10 }];
    drawVfx(ctx, 1032);
    expect(engine.lasting.get('v1')).not.toBe(first);
    expect(engine.lasting.get('v1')!.t0).toBe(1032 - 600);
  });

  it.each([
    ['a known effect is kept', { sh: 'cone', fx: 'froid', x: 0, y: 0, ex: 64, ey: 0 }, 'froid'],
    ['a key from elsewhere draws as fire', { sh: 'cone', fx: 'lave', x: 0, y: 0, ex: 64, ey: 0 }, 'feu'],
    ['no key draws as fire', { sh: 'circle', x: 0, y: 0, ex: 64, ey: 0 }, 'feu'],
    ['an unknown shape is not drawn', { sh: 'star', fx: 'feu', x: 0, y: 0, ex: 64, ey: 0 }, null],
    ['nothing is not drawn', null, null],
  ])('drawn area: %s', (_name, value, fx) => {
    expect(drawableArea(value)?.fx ?? null).toBe(fx);
  });

  it('a stored zone of an unknown effect runs as fire', () => {
    state.marks = [{ id: 'v1', kind: 'vfx', sh: 'circle', fx: 'lave', x: 0, y: 0, ex: 64, ey: 0 }];
    drawVfx(ctx, 0);
    expect(engine.lasting.get('v1')?.v.fx).toBe('feu');
  });

  it('a removed zone fades out among the one-shots', () => {
    state.marks = [{ id: 'v1', kind: 'vfx', sh: 'circle', fx: 'toile', x: 0, y: 0, ex: 64, ey: 0 }];
    drawVfx(ctx, 0);
    state.marks = [];
    drawVfx(ctx, 16);
    expect(engine.lasting.size).toBe(0);
    expect(engine.oneShots.map((i) => i.end)).toEqual([16]);
    for (let t = 32; t < 4000; t += 16) drawVfx(ctx, t);
    expect(engine.oneShots).toHaveLength(0);
  });
});

describe('messages', () => {
  const zone = (extra: Partial<Mark> = {}) => ({ id: 'vabc', kind: 'vfx', sh: 'circle', fx: 'toile', x: 0, y: 0, ex: 64, ey: 0, ...extra });

  it('a one-shot from a peer plays only when it is a known effect and shape', () => {
    receiveVfx({ v: area('feu', 'cone', 128) });
    receiveVfx({ v: area('lave', 'cone', 128) });
    receiveVfx(null);
    expect(engine.oneShots.map((i) => i.v.fx)).toEqual(['feu']);
  });

  it.each([
    ['stored with the stamped sender as owner', zone({ owner: 'someone-else' }), 'p1', [{ id: 'vabc', owner: 'p1', sh: 'circle' }]],
    ['a bolt is never stored', zone({ sh: 'bolt' }), 'p1', []],
    ['a burst is stored as a circle', zone({ sh: 'burst' }), 'p1', [{ id: 'vabc', owner: 'p1', sh: 'circle' }]],
    ['a 60-character id keeps its first 40', zone({ id: 'v'.repeat(60) }), 'p1', [{ id: 'v'.repeat(40), owner: 'p1', sh: 'circle' }]],
    ['an id sent as a number is kept as its text', zone({ id: 12345 as unknown as string }), 'p1', [{ id: '12345', owner: 'p1', sh: 'circle' }]],
    ['no sender stamp, nothing stored', zone(), undefined, []],
  ])('vfxadd: %s', (_name, m, sender, expected) => {
    receiveVfxAdd({ m, u: 'p1' }, sender);
    expect(vfxMarks().map(({ id, owner, sh }) => ({ id, owner, sh }))).toEqual(expected);
  });

  it('vfxadd: an id already used gets a fresh one', () => {
    state.marks = [{ id: 'vabc', kind: 'circle', x: 0, y: 0, ex: 1, ey: 0 }];
    receiveVfxAdd({ m: zone() }, 'p1');
    const stored = vfxMarks();
    expect(stored).toHaveLength(1);
    expect(stored[0].id).not.toBe('vabc');
    expect(stored[0].id.startsWith('v')).toBe(true);
  });

  it('vfxadd: a player keeps at most 20 zones; others are not counted against him', () => {
    for (let i = 0; i < MAX_ZONES_PER_PLAYER + 3; i++) receiveVfxAdd({ m: zone({ id: `v${i}` }) }, 'p1');
    receiveVfxAdd({ m: zone({ id: 'vother' }) }, 'p2');
    expect(vfxMarks().filter((m) => m.owner === 'p1')).toHaveLength(MAX_ZONES_PER_PLAYER);
    expect(vfxMarks().filter((m) => m.owner === 'p2')).toHaveLength(1);
  });

  it('only the game master stores or removes', () => {
    session.role = 'player';
    receiveVfxAdd({ m: zone() }, 'p1');
    expect(vfxMarks()).toHaveLength(0);
    state.marks = [zone({ owner: 'p1' })];
    receiveVfxDel({ id: 'vabc' }, 'p1');
    expect(vfxMarks()).toHaveLength(1);
  });

  it.each([
    ['the owner removes his zone', 'p1', { u: 'p1' }, 0],
    ['another player cannot, whatever u says', 'p2', { u: 'p1' }, 1],
    ['a forged u with no stamp does nothing', undefined, { u: 'p1' }, 1],
  ])('vfxdel: %s', (_name, sender, extra, left) => {
    state.marks = [zone({ owner: 'p1' })];
    receiveVfxDel({ id: 'vabc', ...extra }, sender);
    expect(vfxMarks()).toHaveLength(left);
  });
});

describe('casting', () => {
  it.each([
    ['local: a lasting zone is stored with no owner', 'local', true, area('feu', 'burst', 40), { marks: 1, sent: [] }],
    ['local: a bolt never stays', 'local', true, area('fleche', 'bolt', 128), { marks: 0, sent: [] }],
    ['online player: the zone is asked of the game master', 'player', true, area('toile', 'circle', 64), { marks: 1, sent: ['vfxadd'] }],
    ['online: a one-shot is played and sent', 'gm', false, area('feu', 'cone', 128), { marks: 0, sent: ['vfx'] }],
  ] as const)('%s', (_name, role, lasting, a, expected) => {
    session.role = role;
    const sent: string[] = [];
    const previous = routines.broadcast;
    provideRoutine('broadcast', (event: string) => void sent.push(event));
    castEffect(a, lasting);
    provideRoutine('broadcast', previous);
    expect({ marks: vfxMarks().length, sent }).toEqual(expected);
  });

  it('an online player with 20 zones is told, and neither sends nor shows a 21st', () => {
    session.role = 'player';
    session.currentUser = { id: 'p1', email: '', name: 'Joueur' };
    state.marks = Array.from({ length: MAX_ZONES_PER_PLAYER }, (_, i) => ({ id: `v${i}`, kind: 'vfx', sh: 'circle', fx: 'feu', x: 0, y: 0, ex: 64, ey: 0, owner: 'p1' }));
    document.body.innerHTML = '<div id="toast" hidden></div>';
    const broadcast = vi.fn();
    const previous = routines.broadcast;
    provideRoutine('broadcast', broadcast);
    castEffect(area('toile', 'circle', 64), true);
    provideRoutine('broadcast', previous);
    expect(broadcast).not.toHaveBeenCalled();
    expect(vfxMarks()).toHaveLength(MAX_ZONES_PER_PLAYER);
    expect(document.querySelector('#toast')?.textContent).toBe(ZONE_LIMIT_TEXT);
  });

  it('a spectator plays but sends nothing', () => {
    session.role = 'player';
    session.spectator = true;
    const broadcast = vi.fn();
    const previous = routines.broadcast;
    provideRoutine('broadcast', broadcast);
    castEffect(area('feu', 'cone', 128), false);
    provideRoutine('broadcast', previous);
    expect(broadcast).not.toHaveBeenCalled();
    expect(engine.oneShots).toHaveLength(1);
  });

  it('casts are cut to 200 cells and rounded', () => {
    castEffect({ sh: 'line', fx: 'feu', x: 0.4, y: 0, ex: 1e7, ey: 0 }, true);
    expect(vfxMarks()[0]).toMatchObject({ x: 0, ex: 200 * C });
  });
});
