import { beforeAll, describe, expect, it, vi } from 'vitest';
import { CELL_SIZE as C } from '../core/state';
import type { EffectArea } from './catalogue';
import { newEffectInstance } from './effectInstance';
import { drawSettledGround, releaseGround } from './zoneGround';

/** A 2D context that accepts every call and keeps its transform and the bitmaps copied onto it. */
function fakeContext(width: number, height: number, m = new DOMMatrix()) {
  const copies: HTMLCanvasElement[] = [];
  const target: Record<string, unknown> = {
    canvas: { width, height },
    getTransform: () => m,
    setTransform: () => undefined,
    drawImage: (image: HTMLCanvasElement) => void copies.push(image),
  };
  const ctx = new Proxy(target, {
    get: (t, key: string) => (key in t ? t[key] : () => undefined),
    set: (t, key: string, value) => ((t[key] = value), true),
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, copies };
}

beforeAll(() => {
  HTMLCanvasElement.prototype.getContext = (() => fakeContext(0, 0).ctx) as unknown as HTMLCanvasElement['getContext'];
});

const zone = (len: number, x = 400): EffectArea => ({ sh: 'circle', fx: 'toile', x, y: 300, ex: x + len, ey: 300 });

describe('ground of a settled zone', () => {
  it('paints its bitmaps once while the view holds, again after a zoom or a pan', () => {
    const inst = newEffectInstance(zone(2 * C), 0, true);
    const paint = vi.fn();
    const frame = (m: DOMMatrix) => drawSettledGround(fakeContext(1600, 900, m).ctx, inst, 'source-over', paint, paint);
    for (let i = 0; i < 3; i++) expect(frame(new DOMMatrix())).toBe(true);
    expect(paint).toHaveBeenCalledTimes(2);
    frame(new DOMMatrix([1.5, 0, 0, 1.5, 0, 0]));
    expect(paint).toHaveBeenCalledTimes(4);
    frame(new DOMMatrix([1.5, 0, 0, 1.5, 30, 0]));
    expect(paint).toHaveBeenCalledTimes(6);
  });

  it('copies the glow, then the lines, and each zone keeps its own', () => {
    const { ctx, copies } = fakeContext(1600, 900);
    const glow = vi.fn();
    const lines = vi.fn();
    const a = newEffectInstance(zone(2 * C), 0, true);
    const b = newEffectInstance(zone(2 * C, 900), 0, true);
    drawSettledGround(ctx, a, 'lighter', glow, lines);
    drawSettledGround(ctx, b, 'lighter', glow, lines);
    drawSettledGround(ctx, a, 'lighter', glow, lines);
    expect(glow).toHaveBeenCalledTimes(2);
    expect(copies).toHaveLength(6);
    expect(copies[4]).toBe(copies[0]);
    expect(copies[5]).toBe(copies[1]);
    expect(copies[2]).not.toBe(copies[0]);
  });

  it('paints the lines into the bitmap of a glow that paints over, and copies that one alone', () => {
    const { ctx, copies } = fakeContext(1600, 900);
    const glow = vi.fn();
    const lines = vi.fn();
    const inst = newEffectInstance(zone(2 * C), 0, true);
    drawSettledGround(ctx, inst, 'source-over', glow, lines);
    drawSettledGround(ctx, inst, 'source-over', glow, lines);
    expect(copies).toHaveLength(2);
    expect(copies[1]).toBe(copies[0]);
    expect(lines.mock.calls[0][0]).toBe(glow.mock.calls[0][0]);
    expect(glow.mock.invocationCallOrder[0]).toBeLessThan(lines.mock.invocationCallOrder[0]);
  });

  it('holds the outline and one pixel of soft edge around it, no blank margin to copy at every frame', () => {
    const { ctx, copies } = fakeContext(1600, 900);
    drawSettledGround(ctx, newEffectInstance(zone(2 * C), 0, true), 'source-over', () => undefined, () => undefined);
    expect([copies[0].width, copies[0].height]).toEqual([4 * C + 2, 4 * C + 2]);
  });

  it('cuts a huge zone to the canvas', () => {
    const { ctx, copies } = fakeContext(1600, 900);
    drawSettledGround(ctx, newEffectInstance(zone(200 * C), 0, true), 'source-over', () => undefined, () => undefined);
    expect(copies[0].width).toBeLessThanOrEqual(1600);
    expect(copies[0].height).toBeLessThanOrEqual(900);
  });

  it.each([
    ['a turned view', new DOMMatrix([0, 1, -1, 0, 800, 0]), false],
    ['a view squeezed on one axis', new DOMMatrix([2, 0, 0, 1, 0, 0]), false],
    ['a zone off the canvas', new DOMMatrix([1, 0, 0, 1, -5000, 0]), true],
  ])('%s paints no bitmap', (_, m, answer) => {
    const paint = vi.fn();
    const { ctx, copies } = fakeContext(1600, 900, m);
    expect(drawSettledGround(ctx, newEffectInstance(zone(2 * C), 0, true), 'source-over', paint, paint)).toBe(answer);
    expect(paint).not.toHaveBeenCalled();
    expect(copies).toHaveLength(0);
  });

  it('paints again when the look changes in a still view, and keeps no lines bitmap where there are no lines', () => {
    const { ctx, copies } = fakeContext(1600, 900);
    const glow = vi.fn();
    const lines = vi.fn();
    const shot = newEffectInstance(zone(2 * C), 0, false);
    drawSettledGround(ctx, shot, 'lighter', glow, lines, 'outlined');
    drawSettledGround(ctx, shot, 'lighter', glow, lines, 'outlined');
    expect([glow.mock.calls.length, lines.mock.calls.length, copies.length]).toEqual([1, 1, 4]);
    drawSettledGround(ctx, shot, 'lighter', glow, null);
    drawSettledGround(ctx, shot, 'lighter', glow, null);
    expect([glow.mock.calls.length, lines.mock.calls.length, copies.length]).toEqual([2, 1, 6]);
    expect(copies[5]).toBe(copies[0]);
  });

  it('hands the bitmaps of an area gone to the next area', () => {
    const { ctx, copies } = fakeContext(1600, 900);
    const gone = newEffectInstance(zone(2 * C), 0, false);
    drawSettledGround(ctx, gone, 'source-over', () => undefined, null);
    releaseGround(gone);
    releaseGround(gone);
    drawSettledGround(ctx, newEffectInstance(zone(C, 900), 0, false), 'source-over', () => undefined, null);
    drawSettledGround(ctx, newEffectInstance(zone(C, 1200), 0, false), 'source-over', () => undefined, null);
    expect(copies[1]).toBe(copies[0]);
    expect(copies[2]).not.toBe(copies[0]);
  });
});
