import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Token } from '../model/token';
import { provideRoutine } from '../core/routines';
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { bindCanvas } from './canvas';
import { drawFrame, renderFrame } from './frame';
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
      if (key === 'getTransform') return () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 });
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

/** What a context needs beyond the logged calls: its transform and its canvas's size. */
const IDENTITY = { getTransform: () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }), canvas: { width: 10, height: 10 } };

describe('board layers', () => {
  it('draw in the order of their places, world places under the view transform, whatever order they registered in', () => {
    const log: string[] = [];
    const ctx = {
      save: () => log.push('save'),
      restore: () => log.push('restore'),
      translate: (x: number, y: number) => log.push(`translate ${x},${y}`),
      scale: (s: number) => log.push(`scale ${s}`),
      ...IDENTITY,
    } as unknown as CanvasRenderingContext2D;
    const canvas = document.createElement('canvas');
    canvas.getContext = (() => ctx) as unknown as HTMLCanvasElement['getContext'];
    bindCanvas(canvas);
    Object.assign(ui.view, { x: 5, y: 7, s: 2 });
    const layer = (name: string) => () => void log.push(name);
    registerBoardLayer(BOARD_LAYER_ORDER.diceRoll, layer('dice'));
    registerBoardLayer(BOARD_LAYER_ORDER.fog, layer('fog'));
    registerBoardLayer(BOARD_LAYER_ORDER.backdrop, layer('backdrop'));
    registerBoardLayer(BOARD_LAYER_ORDER.maps, layer('maps'));
    registerBoardLayer(BOARD_LAYER_ORDER.fog, layer('fog, second'));
    registerBoardLayer(BOARD_LAYER_ORDER.ruler, layer('ruler'));
    registerBoardLayer(BOARD_LAYER_ORDER.vignette, layer('vignette'));
    drawFrame(16);
    expect(log).toEqual([
      'backdrop',
      'save',
      'translate 5,7',
      'scale 2',
      'maps',
      // The ground (backdrop and maps) and the layers above it are drawn apart.
      'restore',
      'save',
      'translate 5,7',
      'scale 2',
      'fog',
      'fog, second',
      'ruler',
      'restore',
      'vignette',
      'dice',
    ]);
  });

  it('takes the view transform off when a world layer throws', () => {
    const log: string[] = [];
    const ctx = { save: () => log.push('save'), restore: () => log.push('restore'), translate() {}, scale() {}, ...IDENTITY } as unknown as CanvasRenderingContext2D;
    const canvas = document.createElement('canvas');
    canvas.getContext = (() => ctx) as unknown as HTMLCanvasElement['getContext'];
    bindCanvas(canvas);
    registerBoardLayer(BOARD_LAYER_ORDER.grid, () => {
      throw new Error('grid');
    });
    expect(() => drawFrame(16)).toThrow('grid');
    expect(log).toEqual(['save', 'restore']);
  });
});
