import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildWeatherParticles, drawWeather, readWeather, resetWeather, stepLightning, weatherOverlay } from './weather';

const RECT = { width: 800, height: 600 };

/** A 2D context that draws nothing and counts full-canvas fills. */
function recordingContext() {
  const fills: string[] = [];
  const ctx = new Proxy(
    { fills },
    {
      get(target, name) {
        if (name === 'fills') return fills;
        if (name === 'fillRect') return (x: number, y: number, w: number, h: number) => {
          if (x === 0 && y === 0 && w === RECT.width && h === RECT.height) fills.push(String((target as Record<string, unknown>).fillStyle));
        };
        if (name === 'createRadialGradient') return () => ({ addColorStop() {} });
        if (name in target) return (target as Record<string | symbol, unknown>)[name];
        return () => {};
      },
      set(target, name, value) {
        (target as Record<string | symbol, unknown>)[name] = value;
        return true;
      },
    },
  );
  return ctx as unknown as CanvasRenderingContext2D & { fills: string[] };
}

beforeEach(resetWeather);
afterEach(resetWeather);

describe('weather particles', () => {
  it.each([
    ['rain', 0.1, 42],
    ['rain', 1, 420],
    ['storm', 0.6, 390],
    ['snow', 0.5, 130],
    ['embers', 1, 110],
    ['fog', 0.1, 9],
    ['fog', 1, 9],
    ['none', 1, 0],
  ])('%s at k %s has %i particles', (type, k, count) => {
    buildWeatherParticles(RECT, { type, k });
    expect(weatherOverlay.parts).toHaveLength(count);
  });

  it.each([
    ['an unknown type', { type: 'hail', k: 0.5 }, { type: 'none', k: 0.5 }],
    ['a huge intensity', { type: 'rain', k: 1e6 }, { type: 'rain', k: 1 }],
    ['a tiny intensity', { type: 'rain', k: -3 }, { type: 'rain', k: 0.1 }],
    ['an intensity that is no number', { type: 'snow', k: 'x' }, { type: 'snow', k: 0.6 }],
    ['nothing', null, { type: 'none', k: 0.6 }],
  ])('reads %s defensively', (_, weather, read) => {
    expect(readWeather(weather)).toEqual(read);
  });

  it('a stored intensity of a million builds no more than the full count', () => {
    buildWeatherParticles(RECT, { type: 'storm', k: 1e6 });
    expect(weatherOverlay.parts).toHaveLength(650);
  });

  it('renews the particles when the intensity or the canvas size changes, not otherwise', () => {
    const ctx = recordingContext();
    drawWeather(ctx, { type: 'rain', k: 0.5 }, 0, RECT, true);
    const first = weatherOverlay.parts;
    drawWeather(ctx, { type: 'rain', k: 0.5 }, 16, RECT, true);
    expect(weatherOverlay.parts).toBe(first);
    drawWeather(ctx, { type: 'rain', k: 0.6 }, 32, RECT, true);
    expect(weatherOverlay.parts).not.toBe(first);
    const second = weatherOverlay.parts;
    drawWeather(ctx, { type: 'rain', k: 0.6 }, 48, { width: 900, height: 600 }, true);
    expect(weatherOverlay.parts).not.toBe(second);
  });
});

describe('lightning', () => {
  it('strikes 4 s after the first storm frame and lights 29 frames', () => {
    const frames: number[] = [];
    for (let f = 0; f < 400; f++) frames.push(stepLightning(1000 + f * 16, () => 0.5));
    const lit = frames.map((a, f) => (a > 0 ? f : -1)).filter((f) => f >= 0);
    expect(lit).toHaveLength(29);
    expect(1000 + lit[0] * 16).toBeGreaterThan(5000);
    expect(1000 + (lit[0] - 1) * 16).toBeLessThanOrEqual(5000);
    // Bright and fading, a dim spell, then the softer second flash.
    const alphas = lit.map((f) => frames[f]);
    expect(alphas[0]).toBeCloseTo(0.55);
    expect(alphas.filter((a) => Math.abs(a - 0.55 * 0.15) < 1e-9).length).toBeGreaterThan(2);
    expect(alphas[alphas.length - 1]).toBeLessThan(0.05);
  });
});

describe('reduced motion', () => {
  it.each(['rain', 'storm', 'snow', 'fog', 'embers'])('%s stands still and is still drawn', (type) => {
    const ctx = recordingContext();
    drawWeather(ctx, { type, k: 1 }, 0, RECT, false);
    const before = weatherOverlay.parts.map((p) => [p.x, p.y]);
    for (let f = 1; f < 400; f++) drawWeather(ctx, { type, k: 1 }, f * 16, RECT, false);
    expect(weatherOverlay.parts.map((p) => [p.x, p.y])).toEqual(before);
    expect(weatherOverlay.flash).toBe(0);
    if (type !== 'fog') expect(ctx.fills.length).toBe(400);
  });

  it('a storm that animates flashes within those frames', () => {
    const ctx = recordingContext();
    for (let f = 0; f < 400; f++) drawWeather(ctx, { type: 'storm', k: 1 }, f * 16, RECT, true);
    expect(ctx.fills.some((fill) => fill.startsWith('rgba(225,232,255'))).toBe(true);
  });
});
