import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CELL_SIZE as C, writableTable as state } from '../core/state';
import { NET, session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { tokenOpacity } from '../common/boardGeometry';
import type { Token } from '../model/token';
import { auraFromInput, setDead, toggleTokenEffect, tokenEffectsHtml } from './tokenEffects';
import { MAX_TOKEN_PARTICLES, stepTokenParticles, tokenParticleStates, wornEffects } from './tokenParticles';
import { auraMetres, auraRadius, auraRate } from './tokenAura';
import { drawTokenEffectsUnder } from './tokenEffectDraw';
import { newParticle } from './particles';

function tok(extra: Partial<Token> = {}): Token {
  return { id: 1, name: 'Brune <b>', color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

/** The only token of the table: the switches change the table's record of it. */
function tokOnTable(): Token {
  const t = tok();
  state.tokens = [t];
  return t;
}

beforeEach(() => {
  tokenParticleStates.clear();
  session.role = 'local';
  NET.gmTouch = {};
});

describe('fields', () => {
  it.each([
    [0.05, 0.15],
    [2, 1],
    [undefined, 1],
    [0.45, 0.45],
    [Number.NaN, 1],
  ])('alpha %s draws at %s', (alpha, shown) => {
    expect(tokenOpacity(tok({ alpha }))).toBe(shown);
  });

  it.each([
    ['0', 3],
    ['', 3],
    ['1', 1.5],
    ['4.5', 4.5],
    ['1e9', 60],
  ])('the aura radius typed %j is stored as %s', (typed, stored) => {
    expect(auraFromInput(typed)).toBe(stored);
  });

  it.each([
    ['size 1, 3 m reaches 2.5 cells', { size: 1, auraR: 3 }, 2.5 * C, 19.75],
    ['size 4, 9 m is capped at 40 a second', { size: 4, auraR: 9 }, 8 * C, 40],
    ['absent radius reads 3 m', { size: 1 }, 2.5 * C, 19.75],
    ['a radius from a peer of a billion metres reads 60 m', { size: 1, auraR: 1e9 }, 40.5 * C, 40],
  ])('aura: %s', (_name, fields, L, rate) => {
    const t = tok(fields);
    expect(auraRadius(t)).toBeCloseTo(L, 6);
    expect(auraRate(auraRadius(t))).toBeCloseTo(rate, 6);
    expect(auraMetres(t)).toBeLessThanOrEqual(60);
  });
});

describe('particles', () => {
  it('a token keeps at most 500 particles, dropping the oldest', () => {
    const t = tok({ fx: ['rage'] });
    const st = stepTokenParticles(t, 25, 0);
    for (let i = 0; i < 600; i++) st.ps.push({ ...newParticle(0, 0), life: 1e6, age: 600 - i, fx: 'rage' });
    stepTokenParticles(t, 25, 16);
    expect(st.ps).toHaveLength(MAX_TOKEN_PARTICLES);
    // The first hundred pushed, the oldest, are gone.
    expect(Math.max(...st.ps.map((p) => p.age))).toBeLessThanOrEqual(500 + 16);
  });

  it('caps a frame step at 50 ms: a stalled tab throws no burst', () => {
    const t = tok({ fx: ['rage'] });
    stepTokenParticles(t, 25, 0);
    stepTokenParticles(t, 25, 60000);
    // 91 particles a second over 50 ms.
    expect(tokenParticleStates.get(1)!.ps.length).toBeLessThanOrEqual(5);
  });

  it('switching off one of two effects fades its particles; the other goes on', () => {
    const t = tok({ fx: ['rage', 'feu'] });
    for (let now = 0; now <= 400; now += 16) stepTokenParticles(t, 25, now);
    t.fx = ['feu'];
    stepTokenParticles(t, 25, 416);
    const st = tokenParticleStates.get(1)!;
    expect(st.ps.filter((p) => p.fx === 'rage').every((p) => p.life - p.age <= 250)).toBe(true);
    expect(st.ps.some((p) => p.fx === 'feu' && p.life - p.age > 250)).toBe(true);
  });

  it('switching off the last effect removes every particle at once', () => {
    const t = tok({ fx: ['rage'] });
    stepTokenParticles(t, 25, 0);
    stepTokenParticles(t, 25, 40);
    t.fx = [];
    drawTokenEffectsUnder({} as CanvasRenderingContext2D, t, 0, 0, 25, 56);
    expect(tokenParticleStates.has(1)).toBe(false);
  });
});

describe('worn effects', () => {
  it.each([
    ['an ordinary list', ['rage', 'aura'], ['rage', 'aura']],
    ['no list', 'rage', []],
    // Read each frame for every particle: a peer's list of 10⁵ entries would stall the page.
    ['a peer’s endless list, read no further than its head', ['feu', ...Array.from({ length: 100_000 }, (_, i) => `x${i}`), 'aura'], ['feu', ...Array.from({ length: 31 }, (_, i) => `x${i}`)]],
  ])('%s', (_name, fx, worn) => {
    expect(wornEffects(tok({ fx: fx as string[] }))).toEqual(worn);
  });
});

describe('switches', () => {
  it('rage posts its line once, escaped; switching it off posts nothing', () => {
    const lines: string[] = [];
    provideRoutine('postSystemLine', (html: string) => void lines.push(html));
    const t = tokOnTable();
    toggleTokenEffect(t, 'rage');
    toggleTokenEffect(t, 'rage');
    expect(lines).toEqual(['<strong>Brune &lt;b&gt;</strong> entre en rage !']);
    expect(t.fx).toEqual([]);
  });

  it('marking dead posts one line; bringing back posts nothing', () => {
    const post = vi.fn();
    provideRoutine('postSystemLine', post);
    const t = tokOnTable();
    setDead(t, true);
    setDead(t, false);
    expect(post).toHaveBeenCalledTimes(1);
  });

  it.each(['toString', '__proto__', 'Rage', 'x', ''])('a name that is no effect, %j, changes nothing', (key) => {
    const t = tok({ fx: ['feu'] });
    toggleTokenEffect(t, key);
    expect(t.fx).toEqual(['feu']);
  });

  it('only the game master stamps his edits', () => {
    toggleTokenEffect(tok(), 'feu');
    expect(NET.gmTouch).toEqual({});
    session.role = 'gm';
    toggleTokenEffect(tok(), 'feu');
    expect(NET.gmTouch[1]).toBeGreaterThan(0);
  });

  it('the box offers the aura fields only while the aura is on, with a safe colour', () => {
    expect(tokenEffectsHtml(tok())).not.toContain('data-fxaura');
    const html = tokenEffectsHtml(tok({ fx: ['aura'], auraC: '"><script>' }));
    expect(html).toContain('data-fxaura');
    expect(html).toContain('value="#e7c77c"');
    expect(html).not.toContain('<script>');
  });
});

describe('drawing', () => {
  /** A 2D context that accepts every call, under a plain transform. */
  const plainContext = () =>
    new Proxy({ globalAlpha: 1, getTransform: () => new DOMMatrix() } as Record<string, unknown>, {
      get: (t, key: string) => (key in t ? t[key] : () => ({ addColorStop: () => undefined })),
      set: (t, key: string, value) => ((t[key] = value), true),
    }) as unknown as CanvasRenderingContext2D;

  /** The blending each copy onto the board is made with, in order. */
  function copiesBlending(fx: string[]): string[] {
    HTMLCanvasElement.prototype.getContext = (() => plainContext()) as unknown as HTMLCanvasElement['getContext'];
    const ctx = plainContext() as unknown as Record<string, unknown>;
    const blending: string[] = [];
    ctx.globalCompositeOperation = 'source-over';
    ctx.drawImage = () => void blending.push(ctx.globalCompositeOperation as string);
    drawTokenEffectsUnder(ctx as unknown as CanvasRenderingContext2D, tok({ id: 9, fx }), 0, 0, 25, 0);
    return blending;
  }

  it.each([
    ['the fire listed before the shadow', ['feu', 'ombre']],
    ['the shadow listed before the fire', ['ombre', 'feu']],
  ])('a shadow darkens under the fire’s light, never over it: %s', (_case, fx) => {
    // The shadow's glow is the first copy, painted; the fire's added light comes after it.
    expect(copiesBlending(fx).slice(0, 2)).toEqual(['source-over', 'lighter']);
  });

  it.each([
    [3, true],
    [60, false],
  ])('a %s m aura keeps its glow as a sprite: %s', (auraR, kept) => {
    HTMLCanvasElement.prototype.getContext = (() => plainContext()) as unknown as HTMLCanvasElement['getContext'];
    const made = vi.spyOn(document, 'createElement');
    drawTokenEffectsUnder(plainContext(), tok({ id: 7, fx: ['aura'], auraR, auraC: `#0000${auraR}0` }), 0, 0, 25, 0);
    const sides = made.mock.results.map((r) => (r.value as HTMLCanvasElement).width);
    made.mockRestore();
    expect(sides.some((w) => w > 256)).toBe(kept);
    expect(Math.max(0, ...sides)).toBeLessThanOrEqual(1024);
  });

  it('rings painted once per frame are shared only by auras of one colour, and painted again at the next frame', () => {
    const strokes: string[] = [];
    HTMLCanvasElement.prototype.getContext = (() => {
      const c = plainContext();
      return new Proxy(c, {
        set: (_t, key: string, value) => {
          if (key === 'strokeStyle') strokes.push(String(value));
          (c as unknown as Record<string, unknown>)[key] = value;
          return true;
        },
      });
    }) as unknown as HTMLCanvasElement['getContext'];
    const drawn = (auraC: string, id: number, t: number) => {
      strokes.length = 0;
      drawTokenEffectsUnder(plainContext(), tok({ id, fx: ['aura'], auraC }), 0, 0, 25, t);
      return [...strokes];
    };
    expect(drawn('#ff0000', 1, 500).some((s) => s.startsWith('rgba(255,0,0,'))).toBe(true);
    // Another token in the same frame and the same colour copies the rings.
    expect(drawn('#ff0000', 2, 500)).toEqual([]);
    expect(drawn('#00ff00', 3, 500).some((s) => s.startsWith('rgba(0,255,0,'))).toBe(true);
    expect(drawn('#ff0000', 1, 516).some((s) => s.startsWith('rgba(255,0,0,'))).toBe(true);
  });

  it('an aura costs each token one copy of its glow with its pulse and one of its rim, painted once per frame', () => {
    HTMLCanvasElement.prototype.getContext = (() => plainContext()) as unknown as HTMLCanvasElement['getContext'];
    // A token's first frame throws no particle yet: every copy is a painting's.
    const copies = (id: number) => {
      const ctx = plainContext() as unknown as Record<string, unknown>;
      let n = 0;
      ctx.drawImage = () => void n++;
      drawTokenEffectsUnder(ctx as unknown as CanvasRenderingContext2D, tok({ id, fx: ['aura'], auraC: '#123456' }), 0, 0, 25, 700);
      return n;
    };
    copies(1);
    expect(copies(2)).toBe(2);
  });

  it('a blessing costs each token one copy, its glow and its rays all added light', () => {
    const blending: string[] = [];
    let copies = 0;
    /** A context recording the blending of each fill and copy, on the board or on a painting. */
    const recording = (onCopy = () => undefined as void) => {
      const c = plainContext() as unknown as Record<string, unknown>;
      c.globalCompositeOperation = 'source-over';
      c.fill = () => void blending.push(c.globalCompositeOperation as string);
      c.drawImage = () => {
        blending.push(c.globalCompositeOperation as string);
        onCopy();
      };
      return c as unknown as CanvasRenderingContext2D;
    };
    HTMLCanvasElement.prototype.getContext = (() => recording()) as unknown as HTMLCanvasElement['getContext'];
    const board = recording(() => void copies++);
    // The first frame paints the sprites, on blank canvases.
    drawTokenEffectsUnder(board, tok({ id: 1, fx: ['sacre'] }), 0, 0, 25, 900);
    blending.length = copies = 0;
    drawTokenEffectsUnder(board, tok({ id: 1, fx: ['sacre'] }), 0, 0, 25, 916);
    expect(copies).toBe(1);
    drawTokenEffectsUnder(board, tok({ id: 2, fx: ['sacre'] }), 0, 0, 25, 916);
    expect(copies).toBe(2);
    expect(blending.length).toBeGreaterThan(16);
    expect(blending.every((b) => b === 'lighter')).toBe(true);
  });

  it.each([
    ['a plain view copies them unstretched on whole pixels', new DOMMatrix([1.5, 0, 0, 1.5, 10.25, 3.5]), true],
    ['a turned view stretches them', new DOMMatrix([0, 1, -1, 0, 400, 0]), false],
  ])('flames: %s', (_case, m, plain) => {
    HTMLCanvasElement.prototype.getContext = (() => plainContext()) as unknown as HTMLCanvasElement['getContext'];
    const copies: number[][] = [];
    const ctx = plainContext() as unknown as Record<string, unknown>;
    ctx.getTransform = () => m;
    ctx.drawImage = (_image: unknown, ...at: number[]) => void copies.push(at);
    const rage = tok({ id: 11, fx: ['rage'] });
    drawTokenEffectsUnder(ctx as unknown as CanvasRenderingContext2D, rage, 100, 100, 25, 0);
    copies.length = 0;
    drawTokenEffectsUnder(ctx as unknown as CanvasRenderingContext2D, rage, 100, 100, 25, 50);
    const flames = tokenParticleStates.get(11)!.ps.filter((p) => p.k === 'tongue' && !p.over).length;
    expect(flames).toBeGreaterThan(0);
    // Sparks, when one comes out, are stretched with the flames in a turned view.
    const stretched = copies.filter((at) => at.length === 4).length;
    if (plain) expect([stretched, copies.flat().every(Number.isInteger)]).toEqual([0, true]);
    else expect(stretched).toBeGreaterThanOrEqual(flames);
  });
});
