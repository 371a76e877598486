import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../characters/types';
import { provideRoutine } from '../core/routines';
import { renderFrame } from './frame';
import { drawToken, drawPendingLabels } from './tokenDraw';
import { board } from './boardState';
import { ui } from '../core/state';

afterEach(() => vi.unstubAllGlobals());

describe('renderFrame', () => {
  it('requests the next frame even when a layer throws, and logs a repeated failure once', () => {
    const raf = vi.fn();
    vi.stubGlobal('requestAnimationFrame', raf);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    provideRoutine('stepCamera', () => {
      throw new Error('camera');
    });
    renderFrame(16);
    renderFrame(32);
    expect(raf).toHaveBeenCalledTimes(2);
    expect(raf).toHaveBeenCalledWith(renderFrame);
    expect(log).toHaveBeenCalledOnce();
    provideRoutine('stepCamera', () => undefined);
  });
});

/** A 2D context that records every colour it is given. */
function recordingContext(colours: string[]): CanvasRenderingContext2D {
  const gradient = { addColorStop: (_o: number, c: string) => colours.push(c) };
  const target: Record<string, unknown> = {};
  return new Proxy(target, {
    get(_t, key) {
      if (key in target) return target[key as string];
      if (key === 'createRadialGradient' || key === 'createLinearGradient') return () => gradient;
      if (key === 'measureText') return () => ({ width: 40 });
      return () => undefined;
    },
    set(_t, key, value) {
      if ((key === 'fillStyle' || key === 'strokeStyle' || key === 'shadowColor') && typeof value === 'string') colours.push(value);
      target[key as string] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

const VALID_COLOUR = /^(#[0-9a-f]{6}|rgba?\(\d+(\.\d+)?,\d+(\.\d+)?,\d+(\.\d+)?(,[\d.e-]+)?\)|rgba?\([\d.]+,[\d.]+,[\d.]+(,[\d.]+)?\))$/i;

describe('token colours', () => {
  it.each(['red', 'hsl(10, 50%, 50%)', '#12', 'url(javascript:alert(1))', '', 'rgb(300, 20, 20)', undefined])(
    'a token coloured %j only ever paints valid colours',
    (color) => {
      const colours: string[] = [];
      const ctx = recordingContext(colours);
      const token = { id: 7, name: 'X', color: color as string, x: 0, y: 0, size: 1, hp: 3, max: 5, init: 0, vision: 0, hidden: false } as Token;
      board.altHeld = true;
      drawToken(ctx, token, 0);
      drawPendingLabels(ctx, undefined, undefined);
      board.altHeld = false;
      expect(colours.length).toBeGreaterThan(5);
      for (const c of colours) expect(c.replace(/\s/g, '')).toMatch(VALID_COLOUR);
    },
  );
});

describe('what a token queues and draws', () => {
  it.each([
    ['a plain token', {}, false, 1, 1],
    ['a hidden token for the game master', { hidden: true }, false, 1, 1],
    ['a hidden token in the players’ view', { hidden: true }, true, 0, 0],
    ['a decor token: no frame, no label', { layer: 'decor' }, false, 0, 0],
    ['a game master’s token', { layer: 'gm' }, false, 1, 1],
  ] as const)('%s', (_l, extra, playerView, frames, labels) => {
    const frame = vi.fn();
    provideRoutine('drawTokenFrame', frame);
    ui.playerView = playerView;
    board.pendingLabels = [];
    const token = { id: 8, name: 'Y', color: '#7d2018', x: 0, y: 0, size: 1, hp: 3, max: 5, init: 0, vision: 0, hidden: false, ...extra } as Token;
    drawToken(recordingContext([]), token, 0);
    ui.playerView = false;
    expect(frame).toHaveBeenCalledTimes(frames);
    expect(board.pendingLabels).toHaveLength(labels);
    provideRoutine('drawTokenFrame', () => undefined);
  });
});
