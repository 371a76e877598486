import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { provideRoutine } from '../core/routines';
import { board } from './boardState';
import { drawTokenLayer } from './tokenLayers';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: id, y: 1, size: 1, hp: 3, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

/** A 2D context that accepts every call, on a canvas of the board's size. */
function quietContext(): CanvasRenderingContext2D {
  const target: Record<string, unknown> = { canvas: { width: 800, height: 600 } };
  return new Proxy(target, {
    get(_t, key) {
      if (key in target) return target[key as string];
      if (key === 'createRadialGradient' || key === 'createLinearGradient') return () => ({ addColorStop() {} });
      if (key === 'measureText') return () => ({ width: 40 });
      if (key === 'getTransform') return () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 });
      return () => undefined;
    },
    set(_t, key, value) {
      target[key as string] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

let nextId = 100;

/** The ids of the tokens drawn, in order, each time a token is drawn. */
let drawn: number[] = [];

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  // Bitmaps drawn off the board get a context too, so that what is kept can be told from what is drawn again.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation((() => quietContext()) as unknown as HTMLCanvasElement['getContext']);
  drawn = [];
  provideRoutine('drawTokenEffectsUnder', (_ctx, token) => void drawn.push(token.id));
  provideRoutine('wearsTokenEffects', (token) => Array.isArray(token.fx) && token.fx.length > 0);
  board.pendingLabels = [];
  board.selectedTokenIds.clear();
  ui.selectedTokenId = null;
  ui.playerView = false;
});

afterEach(() => {
  vi.restoreAllMocks();
  provideRoutine('drawTokenEffectsUnder', () => undefined);
  provideRoutine('wearsTokenEffects', () => false);
});

function frame(layer: 'tok' | 'decor' | 'gm' = 'tok'): number[] {
  drawn = [];
  board.pendingLabels = [];
  drawTokenLayer(quietContext(), layer, 16);
  return drawn;
}

describe('token layers', () => {
  it('draw still tokens once while they stay, and the moving ones over them at every frame', () => {
    state.tokens = [tok(1), tok(2, { fx: ['feu'] }), tok(3)];
    expect(frame()).toEqual([1, 3, 2]);
    expect(frame()).toEqual([2]);
    state.tokens[2].color = '#2f5aa8';
    expect(frame()).toEqual([1, 3, 2]);
    ui.selectedTokenId = 3;
    expect(frame()).toEqual([1, 2, 3]);
    expect(frame()).toEqual([2, 3]);
    // A token that stops moving joins the still ones.
    ui.selectedTokenId = null;
    expect(frame()).toEqual([1, 3, 2]);
  });

  it('queue the names of every shown token at every frame, in the table’s order, kept in the bitmap or not', () => {
    state.tokens = [tok(1), tok(2, { fx: ['feu'] }), tok(3)];
    frame();
    frame();
    expect(board.pendingLabels.map((l) => l.token.id)).toEqual([1, 2, 3]);
  });

  it.each([
    ['a plain token', {}, false, 'tok', 1, 1],
    ['a hidden token for the game master', { hidden: true }, false, 'tok', 1, 1],
    ['a hidden token in the players’ view', { hidden: true }, true, 'tok', 0, 0],
    ['a decor token: no frame, no label', { layer: 'decor' }, false, 'decor', 0, 0],
    ['a game master’s token', { layer: 'gm' }, false, 'gm', 1, 1],
    ['a token of another layer', { layer: 'gm' }, false, 'tok', 0, 0],
  ] as const)('%s', (_l, extra, playerView, layer, frames, labels) => {
    const drawFrame = vi.fn();
    provideRoutine('drawTokenFrame', drawFrame);
    provideRoutine('tokenFrameExtent', () => ({ ref: 'b:base', reach: 30 }));
    ui.playerView = playerView;
    // A token of its own: the bitmaps of a token kept from another case would not draw its frame again.
    state.tokens = [tok(nextId++, { ...extra, x: 0, y: 0 })];
    frame(layer);
    expect(drawFrame).toHaveBeenCalledTimes(frames);
    expect(board.pendingLabels).toHaveLength(labels);
    provideRoutine('drawTokenFrame', () => undefined);
    provideRoutine('tokenFrameExtent', () => null);
  });
});
