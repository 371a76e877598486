import { beforeEach, describe, expect, it } from 'vitest';
import { writableTable as state, ui } from '../core/state';
import type { MapTile } from '../maps/types';
import { drawMapOutlines, mapLabelText } from './mapOutlines';

const crypt = { id: 'demo', kind: 'demo', name: 'Crypte des Gobelins', x: 0, y: 0, w: 1216, h: 960, scale: 1 } as MapTile;
const cellar = { id: 't1', kind: 'img', name: 'Cave', x: 1300, y: 0, w: 640, h: 320, scale: 1 } as MapTile;

/** Records each stroke with the width, colour and dashes it was drawn with, and each text. */
function recorder() {
  const strokes: { width: number; colour: string; dashed: boolean }[] = [];
  const texts: { text: string; fill: string }[] = [];
  const fills: string[] = [];
  let dash: number[] = [];
  const ctx = new Proxy({} as Record<string, unknown>, {
    get(target, key) {
      if (key in target) return target[key as string];
      if (key === 'setLineDash') return (d: number[]) => (dash = d);
      if (key === 'stroke') return () => strokes.push({ width: target.lineWidth as number, colour: target.strokeStyle as string, dashed: dash.length > 0 });
      if (key === 'fillRect') return () => fills.push(target.fillStyle as string);
      if (key === 'fillText') return (text: string) => texts.push({ text, fill: target.fillStyle as string });
      if (key === 'measureText') return () => ({ width: 100 });
      return () => undefined;
    },
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, strokes, texts, fills };
}

beforeEach(() => {
  state.maps = [crypt, cellar];
  ui.view.s = 2;
});

describe('map outlines', () => {
  it('names a map with its size in whole cells', () => {
    expect(mapLabelText(crypt)).toBe('Crypte des Gobelins · 19 × 15 cases');
    expect(mapLabelText({ ...cellar, rot: 1 } as MapTile)).toBe('Cave · 5 × 10 cases');
  });

  it('draws the chosen map bold with its label, the others thin and dashed, at screen widths', () => {
    const { ctx, strokes, texts, fills } = recorder();
    drawMapOutlines(ctx, 't1');
    expect(strokes).toEqual([
      { width: 0.75, colour: 'rgba(214,176,102,.6)', dashed: true },
      { width: 1.5, colour: '#f0d79a', dashed: false },
    ]);
    expect(fills).toEqual(['#d6b066']);
    expect(texts).toEqual([{ text: 'Cave · 10 × 5 cases', fill: '#22180a' }]);
  });

  it('draws no label when no map is chosen', () => {
    const { ctx, texts } = recorder();
    drawMapOutlines(ctx, null);
    expect(texts).toEqual([]);
  });
});
