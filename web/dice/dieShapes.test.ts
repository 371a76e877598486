import { describe, expect, it } from 'vitest';
import { goldTones } from '../core/theme';
import { drawDie, drawDieShape } from './dieShapes';

type Step = [string, ...unknown[]];

/** A 2D context that logs every call and every property it is given, in order. */
function loggingContext(steps: Step[], canRound = true): CanvasRenderingContext2D {
  const target: Record<string, unknown> = { globalAlpha: 1 };
  return new Proxy(target, {
    get(_t, key) {
      if (key in target) return target[key as string];
      if (key === 'roundRect' && !canRound) return undefined;
      return (...args: unknown[]) => void steps.push([String(key), ...args.map((a) => (typeof a === 'number' ? Math.round(a * 100) / 100 : a))]);
    },
    set(_t, key, value) {
      steps.push([`${String(key)}=`, value]);
      target[key as string] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

describe('drawDieShape', () => {
  const S = 20;
  const cases: { faces: number; canRound?: boolean; path: Step[] }[] = [
    { faces: 4, path: [['moveTo', 0, -20], ['lineTo', 19.92, 14.5], ['lineTo', -19.92, 14.5], ['closePath']] },
    { faces: 6, path: [['roundRect', -17.6, -17.6, 35.2, 35.2, 4.4]] },
    { faces: 6, canRound: false, path: [['rect', -17.6, -17.6, 35.2, 35.2]] },
    { faces: 8, path: [['moveTo', 0, -22], ['lineTo', 19, 0], ['lineTo', 0, 22], ['lineTo', -19, 0], ['closePath']] },
    { faces: 100, path: [['moveTo', 0, -22], ['lineTo', 20, -2], ['lineTo', 11, 15], ['lineTo', -11, 15], ['lineTo', -20, -2], ['closePath']] },
  ];
  it.each(cases)('d$faces (rounding: $canRound)', ({ faces, canRound, path }) => {
    const steps: Step[] = [];
    drawDieShape(loggingContext(steps, canRound !== false), faces, S);
    expect(steps).toEqual([['beginPath'], ...path]);
  });

  it.each([
    [12, 5, 21],
    [20, 6, 21.6],
  ])('d%i is a regular polygon of %i points, the first straight up at radius %d', (faces, points, radius) => {
    const steps: Step[] = [];
    drawDieShape(loggingContext(steps), faces, S);
    expect(steps.filter(([name]) => name === 'moveTo' || name === 'lineTo')).toHaveLength(points);
    expect(steps[1]).toEqual(['moveTo', 0, -radius]);
  });
});

describe('drawDie', () => {
  const strokes = (steps: Step[]) => steps.filter(([name]) => name === 'strokeStyle=').map(([, value]) => value);

  it.each([
    ['plain', null, [goldTones.hi, goldTones.mid]],
    ['natural 20', '#ffd36b', ['#ffd36b', '#ffd36b', goldTones.mid]],
  ])('%s: outline and text colours', (_case, highlight, expected) => {
    const steps: Step[] = [];
    drawDie(loggingContext(steps), 20, 20, '20', highlight);
    expect(strokes(steps)).toEqual(expected);
    expect(steps).toContainEqual(['fillStyle=', 'rgba(14,11,16,.9)']);
    expect(steps.filter(([name]) => name === 'fillStyle=').at(-1)).toEqual(['fillStyle=', highlight ?? goldTones.hi]);
    expect(steps.some(([name, value]) => name === 'shadowBlur=' && value === 26)).toBe(highlight !== null);
  });

  it.each([
    [4, '3', '600 16px', 6.4],
    [10, '7', '600 16px', 0.4],
    [100, '100', '600 12px', 0.4],
    [6, '6', '600 16px', 0.8],
  ])('d%i showing %s: font and baseline offset', (faces, text, font, y) => {
    const steps: Step[] = [];
    drawDie(loggingContext(steps), faces, 20, text, null);
    expect(steps).toContainEqual(['font=', `${font} Inter, "Alegreya Sans", sans-serif`]);
    expect(steps).toContainEqual(['fillText', text, 0, y]);
  });
});
