import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../characters/types';
import { session } from '../core/session';
import { writableTable as state, ui } from '../core/state';
import { brushCells, fogBrush, fogBrushErases, fogSignature, getReveals, getViewers, paintFogBrush } from './fogReveals';
import { lightFlicker, lightRadiusCells } from './lightKinds';
import { visionSignals } from './signals';
import { install } from './install';

const token = (over: Partial<Token>): Token => ({ id: 1, name: 'T', color: '#000000', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, pj: true, ...over });

beforeEach(() => {
  state.tokens = [];
  state.sources = [];
  state.revealed = {};
  state.fogLOS = undefined;
  session.role = 'local';
  session.currentUser = null;
});
afterEach(() => {
  fogBrush.size = 1;
  ui.fogBrushMode = false;
});

describe('getViewers', () => {
  it('keeps only living, shown player characters on the token layer', () => {
    state.tokens = [
      token({ id: 1 }),
      token({ id: 2, dead: true }),
      token({ id: 3, hp: 0 }),
      token({ id: 4, hidden: true }),
      token({ id: 5, layer: 'decor' }),
      token({ id: 6, pj: false }),
      token({ id: 7, x: NaN }),
    ];
    expect(getViewers().map((t) => t.id)).toEqual([1]);
  });

  it("counts a player's own non-character tokens on that player's screen only", () => {
    state.tokens = [token({ id: 1, pj: false, owner: 'u1' })];
    expect(getViewers()).toHaveLength(0);
    session.role = 'player';
    session.currentUser = { id: 'u1', email: '', name: '' };
    expect(getViewers()).toHaveLength(1);
  });
});

describe('getReveals', () => {
  it('lights first (in line of sight only with a viewer), then aura and sight per viewer', () => {
    state.sources = [{ id: 's1', type: 'torch', x: 10, y: 20, r: 4 }];
    expect(getReveals().reveals).toEqual([{ x: 10, y: 20, r: 256, inner: 0.45, light: false }]);
    state.tokens = [token({ x: 2, y: 3, vision: 18 })];
    const { reveals } = getReveals();
    expect(reveals[0].light).toBe(true);
    expect(reveals[1]).toEqual({ x: 160, y: 224, r: 32 + 0.9 * 64, inner: 0.55, light: false });
    // 18 m and size 1: 12.5 cells, fully clear within 10.
    expect(reveals[2]).toEqual({ x: 160, y: 224, r: 12.5 * 64, inner: 0.8, light: false });
    state.fogLOS = false;
    expect(getReveals().reveals[0].light).toBe(false);
  });

  it.each([
    ['negative', -3, 0],
    ['not finite', Infinity, 0],
    ['not a number', NaN, 0],
    ['a text', '4' as unknown as number, 0],
    ['absurd', 1e9, 48],
  ])('a light radius that is %s is ignored or held', (_, r, cells) => {
    const light = { id: 's', type: 'torch', x: 0, y: 0, r };
    expect(lightRadiusCells(light)).toBe(cells);
    state.sources = [light];
    expect(getReveals().reveals.map((v) => v.r)).toEqual(cells ? [cells * 64] : []);
  });

  it.each([
    [-18, 1],
    [NaN, 1],
    [Infinity, 1],
    [1e12, 2],
  ])('a vision of %d m gives %i reveals, all of finite radius', (vision, count) => {
    state.tokens = [token({ vision })];
    const { reveals } = getReveals();
    expect(reveals).toHaveLength(count);
    expect(reveals.every((v) => Number.isFinite(v.r) && v.r > 0)).toBe(true);
  });
});

describe('lightFlicker', () => {
  it('keeps flames within 0.64–1 and wisps within 0.76–1', () => {
    for (let t = 0; t < 20000; t += 37) {
      const flame = lightFlicker({ id: 's', type: 'torch', x: 0, y: 0, r: 4 }, 3, t);
      const wisp = lightFlicker({ id: 's', type: 'magic', x: 0, y: 0, r: 4 }, 3, t);
      expect(flame).toBeGreaterThanOrEqual(0.64 - 1e-12);
      expect(flame).toBeLessThanOrEqual(1 + 1e-12);
      expect(wisp).toBeGreaterThanOrEqual(0.76 - 1e-12);
      expect(wisp).toBeLessThanOrEqual(1 + 1e-12);
    }
  });
});

describe('fog brush', () => {
  it('a brush of 3 at cell (-1, -1) covers columns and rows -2 to 0', () => {
    expect(brushCells(-10, -10, 3).sort()).toEqual(['-1,-1', '-1,-2', '-1,0', '-2,-1', '-2,-2', '-2,0', '0,-1', '0,-2', '0,0']);
    expect(brushCells(5, 70, 1)).toEqual(['0,1']);
    expect(brushCells(0, 0, 4)).toHaveLength(16);
  });

  // The fog hears of the strokes through the vision's own follower of the table's changes.
  beforeAll(install);

  it('reveals and hides again, marking the fog dirty', () => {
    fogBrush.size = 3;
    visionSignals.fogDirty = false;
    paintFogBrush({ x: -10, y: -10 });
    expect(Object.keys(state.revealed)).toHaveLength(9);
    expect(state.revealed['-2,0']).toBe(1);
    expect(visionSignals.fogDirty).toBe(true);
    paintFogBrush({ x: -10, y: -10 }, true);
    expect(state.revealed).toEqual({});
  });

  it.each([
    ['hide', false, true],
    ['hide', true, false],
    ['reveal', false, false],
    ['reveal', true, true],
  ] as const)('mode %s with Alt %s erases: %s', (mode, alt, erases) => {
    ui.fogBrushMode = mode;
    expect(fogBrushErases(alt)).toBe(erases);
  });
});

describe('fogSignature', () => {
  it('changes when a different cell is revealed, even with the same count', () => {
    state.revealed = { '1,1': 1 };
    const before = fogSignature();
    state.revealed = { '5,5': 1 };
    expect(fogSignature()).not.toBe(before);
  });

  it('changes with a viewer move, a light, the player view and the geometry', () => {
    state.tokens = [token({})];
    const signatures = [fogSignature()];
    state.tokens[0].x = 1;
    signatures.push(fogSignature());
    state.sources = [{ id: 's', type: 'torch', x: 0, y: 0, r: 2 }];
    signatures.push(fogSignature());
    ui.playerView = true;
    signatures.push(fogSignature());
    ui.playerView = false;
    visionSignals.geometryVersion++;
    signatures.push(fogSignature());
    expect(new Set(signatures).size).toBe(5);
  });
});
