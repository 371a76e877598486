import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CELL_SIZE as C, initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine, routines } from '../core/routines';
import type { Token } from '../model/token';
import { aimFor, aimToArea, wrapActionRoutines } from './aim';
import { effectTool } from './toolState';
import { drawAimPreview } from './vfxTool';

function tok(extra: Partial<Token> = {}): Token {
  return { id: 1, name: 'Aldric', color: '#7d2018', x: 2, y: 3, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.tokens = [];
  state.grid = true;
  effectTool.pendingAim = null;
  session.spectator = false;
});

describe('aim to area', () => {
  it('an attack of fire with no shape nor size aims a 6 m sphere on the nearest corner', () => {
    const t = tok();
    state.tokens = [t];
    const aim = aimFor(t, { name: 'Boule', vfx: 'feu' })!;
    expect(aim).toMatchObject({ sh: 'circle', m: 6 });
    expect(aimToArea(aim, { x: 300, y: 200 })).toEqual({ sh: 'circle', fx: 'feu', x: 320, y: 192, ex: 320 + 4 * C, ey: 192 });
  });

  it('a cone from a size 1 token starts 32 px out and is 3 cells long', () => {
    const t = tok({ x: 0, y: 0 });
    state.tokens = [t];
    const area = aimToArea(aimFor(t, { name: '', vfx: 'froid', vsh: 'cone' })!, { x: 32 + 500, y: 32 });
    expect(area).toEqual({ sh: 'cone', fx: 'froid', x: 64, y: 32, ex: 64 + 192, ey: 32 });
  });

  it('a token in the reserve aims from one cell left of the target', () => {
    const area = aimToArea(aimFor(tok(), { name: '', vfx: 'feu', vsh: 'line', vsz: 3 })!, { x: 500, y: 100 });
    expect(area).toEqual({ sh: 'line', fx: 'feu', x: 500 - C, y: 100, ex: 500 - C + 2 * C, ey: 100 });
  });

  it('arrows fly as a bolt to the centre of the token clicked, else to the point', () => {
    const shooter = tok({ id: 1, x: 0, y: 0 });
    const target = tok({ id: 2, x: 5, y: 0, size: 2 });
    state.tokens = [shooter, target];
    const aim = aimFor(shooter, { name: '', vfx: 'fleche' })!;
    expect(aimToArea(aim, { x: 5 * C + 10, y: 10 })).toEqual({ sh: 'bolt', fx: 'fleche', x: 32, y: 32, ex: 6 * C, ey: C });
    expect(aimToArea(aim, { x: 900, y: 500 })).toMatchObject({ ex: 900, ey: 500 });
  });

  it('an impact ignores its size and takes 0.9 cell', () => {
    const area = aimToArea(aimFor(undefined, { name: '', vfx: 'arme', vsz: 90 })!, { x: 200, y: 200 });
    expect(area).toEqual({ sh: 'burst', fx: 'arme', x: 200, y: 200, ex: 200 + 0.9 * C, ey: 200 });
  });

  it('an action naming an unknown effect arms nothing', () => {
    expect(aimFor(tok(), { name: '', vfx: 'lave' })).toBeNull();
  });
});

describe('wrapped actions', () => {
  const ability = (uses: number, used: number) => ({ name: 'Tir', uses, used, rech: '', desc: '', vfx: 'fleche' });

  it.each([
    ['an unlimited ability aims', ability(0, 0), true],
    ['a use left aims', ability(2, 1), true],
    ['no use left neither posts nor aims', ability(2, 2), false],
  ])('%s', (_name, abil, aims) => {
    const t = tok({ sheet: { abil: [abil] } as unknown as Token['sheet'] });
    const use = vi.fn();
    provideRoutine('useAbility', use);
    wrapActionRoutines();
    routines.useAbility(t, 0);
    expect(use).toHaveBeenCalledWith(t, 0);
    expect(!!effectTool.pendingAim).toBe(aims);
  });

  it('a spectator rolls without aiming', () => {
    session.spectator = true;
    provideRoutine('rollAttack', vi.fn());
    wrapActionRoutines();
    routines.rollAttack(tok(), { name: 'Épée', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: '', vfx: 'arme' });
    expect(effectTool.pendingAim).toBeNull();
  });
});

describe('aim preview', () => {
  /** A context that records its translations and swallows every other call. */
  function recordingContext(): { ctx: CanvasRenderingContext2D; moves: number[][] } {
    const moves: number[][] = [];
    const ctx = new Proxy({} as Record<string | symbol, unknown>, {
      get: (target, key) => (key === 'translate' ? (x: number, y: number) => void moves.push([x, y]) : key in target ? target[key] : () => undefined),
      set: (target, key, value) => ((target[key] = value), true),
    });
    return { ctx: ctx as unknown as CanvasRenderingContext2D, moves };
  }

  it.each([
    ['an impact before any drag: a 0.9-cell disc labelled at its centre', { sh: 'burst', fx: 'feu', x: 100, y: 100, ex: 100, ey: 100 }, 'Feu · rayon 1,4 m', [100, 100 - 28 / 2]],
    ['a cone labelled at its end', { sh: 'cone', fx: 'froid', x: 0, y: 0, ex: 192, ey: 0 }, 'Froid · cône 4,5 m', [192, -14]],
    ['a bolt gives its reach', { sh: 'bolt', fx: 'fleche', x: 0, y: 0, ex: 0, ey: 128 }, 'Flèches · portée 3 m', [0, 128 - 14]],
  ] as const)('%s', (_name, sketch, label, at) => {
    const labels: string[] = [];
    provideRoutine('drawLabelBox', (_ctx, text) => void labels.push(text));
    ui.view.s = 2;
    effectTool.sketch = { ...sketch };
    const { ctx, moves } = recordingContext();
    drawAimPreview(ctx, 0);
    effectTool.sketch = null;
    expect(labels).toEqual([label]);
    expect(moves).toEqual([at]);
  });

  it('a sketch shorter than 2 px that is not an impact draws nothing', () => {
    const labels: string[] = [];
    provideRoutine('drawLabelBox', (_ctx, text) => void labels.push(text));
    effectTool.sketch = { sh: 'circle', fx: 'feu', x: 10, y: 10, ex: 11, ey: 10 };
    drawAimPreview(recordingContext().ctx, 0);
    effectTool.sketch = null;
    expect(labels).toEqual([]);
  });
});
