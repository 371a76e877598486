import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
// @ts-expect-error plain ES module without types
import { bundle } from '../../bench/bundle.mjs';
import { baseURL, newContext } from './fixture';
import type { Mark } from '../model/board';

// The marks and notes are copied from bitmaps into the board's frames: after a pan or a move the
// copies must show what drawing afresh shows.
const W = 640;
const H = 400;
const START = { x: 100.37, y: 50.61, s: 0.83 };

const MARKS: Mark[] = [
  { id: 'c', kind: 'circle', x: 256, y: 192, ex: 384, ey: 192, color: '#c4524a' },
  { id: 'k', kind: 'cone', x: 640, y: 64, ex: 640, ey: 384, color: '#6a9be0' },
  // Reaching past the canvas's right edge: a pan to the left brings it in.
  { id: 'l', kind: 'line', x: 608, y: 288, ex: 928, ey: 288, color: '#e7c77c' },
  { id: 'd', kind: 'draw', pts: [40, 300, 120, 260, 200, 330, 320, 280, 420, 350], color: '#f2ede0' },
] as Mark[];
const NOTES: Mark[] = [
  { id: 'n1', kind: 'note', x: 150.3, y: 90.8, text: 'Piège à ours' },
  { id: 'n2', kind: 'note', x: 420.6, y: 260.1, text: 'Une note bien trop longue pour tenir dans sa boîte, coupée à sa largeur' },
] as Mark[];

interface Lab {
  state: { marks: Mark[]; grid: boolean };
  ui: { view: typeof START; playerView: boolean };
  bindCanvas: (canvas: HTMLCanvasElement) => CanvasRenderingContext2D;
  drawMarks: (ctx: CanvasRenderingContext2D) => void;
  drawNotes: (ctx: CanvasRenderingContext2D) => void;
  drawNote: (ctx: CanvasRenderingContext2D, mark: Mark, s: number) => void;
  drawStroke: (ctx: CanvasRenderingContext2D, mark: Mark) => void;
  drawTemplate: (ctx: CanvasRenderingContext2D, mark: Mark, inProgress: boolean, scene: { s: number; grid: boolean; view: { x0: number; y0: number; x1: number; y1: number } }) => void;
}
declare global {
  interface Window {
    marksLab: Lab;
  }
}

let page: Page;

beforeAll(async () => {
  page = await (await newContext()).newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.route('**/marks-lab', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>lab</title>' }));
  await page.goto(baseURL() + '/marks-lab');
  await page.addScriptTag({ content: await bundle('web/e2e/marksLab.ts', 'iife') });
});

/**
 * Draws `layer` ("marks" or "notes") at START, then at START moved by each step in turn, and
 * answers the largest difference of a colour channel between the last frame and the same view
 * drawn afresh: through new bitmaps, or for `straight` without any.
 */
function drawnDifference(layer: 'marks' | 'notes', steps: { x: number; y: number; s?: number }[], straight = false): Promise<number> {
  return page.evaluate(
    ([layer, steps, straight, marks, notes, start, w, h]) => {
      const lab = window.marksLab;
      const canvas = (): CanvasRenderingContext2D => {
        const cv = document.createElement('canvas');
        cv.width = w;
        cv.height = h;
        return cv.getContext('2d')!;
      };
      const frame = (ctx: CanvasRenderingContext2D, draw: (ctx: CanvasRenderingContext2D) => void) => {
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.fillStyle = '#2a2119';
        ctx.fillRect(0, 0, w, h);
        const v = lab.ui.view;
        ctx.save();
        ctx.translate(v.x, v.y);
        ctx.scale(v.s, v.s);
        draw(ctx);
        ctx.restore();
        return ctx.getImageData(0, 0, w, h).data;
      };
      const copy = () => structuredClone(layer === 'marks' ? marks : notes);
      const viaBitmaps = (c: CanvasRenderingContext2D) => (layer === 'marks' ? lab.drawMarks(c) : lab.drawNotes(c));
      lab.ui.playerView = false;
      Object.assign(lab.ui.view, start);
      const ctx = canvas();
      lab.bindCanvas(ctx.canvas);
      // An empty table drops the marks' bitmap, new notes have none yet.
      Object.assign(lab.state, { grid: true, marks: [] });
      frame(ctx, viaBitmaps);
      lab.state.marks = copy();
      frame(ctx, viaBitmaps);
      for (const step of steps) {
        const v = lab.ui.view;
        Object.assign(v, { x: v.x + step.x, y: v.y + step.y, s: step.s ?? v.s });
        frame(ctx, viaBitmaps);
      }
      const shown = ctx.getImageData(0, 0, w, h).data;
      const fresh = canvas();
      lab.bindCanvas(fresh.canvas);
      lab.state.marks = [];
      frame(fresh, viaBitmaps);
      lab.state.marks = copy();
      const scene = { s: lab.ui.view.s, grid: true, view: { x0: -1e4, y0: -1e4, x1: 1e4, y1: 1e4 } };
      const drawStraight = (c: CanvasRenderingContext2D, m: Mark) => {
        if (m.kind === 'note') lab.drawNote(c, m, lab.ui.view.s);
        else if (m.kind === 'draw') lab.drawStroke(c, m);
        else lab.drawTemplate(c, m, false, scene);
      };
      const expected = frame(fresh, straight ? (c) => lab.state.marks.forEach((m) => drawStraight(c, m)) : viaBitmaps);
      let max = 0;
      for (let i = 0; i < shown.length; i++) if (i % 4 !== 3) max = Math.max(max, Math.abs(shown[i] - expected[i]));
      return max;
    },
    [layer, steps, straight, MARKS, NOTES, START, W, H] as const,
  );
}

describe('marks copied from their bitmap', () => {
  it.each([
    ['still', []],
    ['a pan within the margin', [{ x: 40, y: -25 }]],
    ['pans adding up to the margin', [{ x: -90, y: 80 }, { x: -70, y: 80 }]],
    ['a pan past the margin', [{ x: -400, y: 30 }]],
    ['a zoom', [{ x: 0, y: 0, s: 1.3 }]],
  ] as const)('%s shows what drawing afresh shows', async (_, steps) => {
    // A pan adds to the view's offset in floating point, which may move the marks by a sliver of a
    // pixel: their antialiased edges shift by a few levels, a misplaced copy by far more.
    expect(await drawnDifference('marks', [...steps])).toBeLessThanOrEqual(6);
  });
});

it('the marks’ bitmap shows the pixels of marks drawn straight', async () => {
  // Translucent marks blended into a bitmap before the board round their colours twice: a few
  // levels apart, where a misplaced bitmap is far more.
  expect(await drawnDifference('marks', [], true)).toBeLessThanOrEqual(12);
});

describe('notes copied from their bitmaps', () => {
  it.each([
    ['still', []],
    ['a pan by whole pixels', [{ x: 37, y: -12 }]],
    ['a pan by a fraction of a pixel', [{ x: 0.4, y: 0.7 }]],
    ['a zoom below the notes’ own size', [{ x: 0, y: 0, s: 0.45 }]],
  ] as const)('%s shows the pixels of notes drawn straight', async (_, steps) => {
    // Drawing into a bitmap rounds the notes' translucent edges once more than drawing straight.
    expect(await drawnDifference('notes', [...steps], true)).toBeLessThanOrEqual(2);
  });
});
