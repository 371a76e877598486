import { describe, expect, it } from 'vitest';
import type { Mark } from '../model/board';
import { hexToRgba, markAt, marksSignature, rulerText, templateCellRange, templateContains, templateEnd, templateLabel, templateOrigin } from './markGeometry';

const C = 64;
const tpl = (kind: string, x: number, y: number, ex: number, ey: number): Mark => ({ id: 'm1', kind, x, y, ex, ey });

describe('templateContains', () => {
  // A 3-cell template pointing right from the origin (0, 0).
  it.each([
    ['circle', 3 * C, 0, true],
    ['circle', 3 * C + 1, 0, true], // the edge tolerance of 1 px
    ['circle', 3 * C + 2, 0, false],
    ['circle', -2 * C, 2 * C, true], // a circle has no direction
    ['cone', 2 * C, C, true], // across = along ÷ 2
    ['cone', 2 * C, C + 2, false],
    ['cone', -1, 0, false], // behind the apex
    ['cone', 3 * C + 2, 0, false], // past the far end
    ['line', 2 * C, 33, true], // half a cell plus 1
    ['line', 2 * C, 34, false],
    ['line', 3 * C + 1, 0, true],
    ['line', -1, 0, false],
  ])('%s holds (%d, %d): %s', (kind, px, py, inside) => {
    expect(templateContains(tpl(kind, 0, 0, 3 * C, 0), px, py)).toBe(inside);
  });

  it('a template shorter than a pixel holds nothing, not even its origin', () => {
    expect(templateContains(tpl('circle', 5, 5, 5.5, 5), 5, 5)).toBe(false);
  });

  it('a template with garbage coordinates holds nothing', () => {
    expect(templateContains({ id: 'm', kind: 'circle', x: NaN, y: 0, ex: Infinity, ey: 0 }, 0, 0)).toBe(false);
  });
});

describe('template snapping with the grid on', () => {
  it('a cone dragged 2.6 cells becomes 3 cells long and reads 4,5 m', () => {
    const o = templateOrigin('cone', { x: 130, y: 60 }, true);
    expect(o).toEqual({ x: 128, y: 64 });
    const end = templateEnd(o, { x: o.x + 2.6 * C, y: o.y }, true);
    expect(end).toEqual({ x: o.x + 3 * C, y: o.y });
    expect(templateLabel({ id: 'm', kind: 'cone', x: o.x, y: o.y, ex: end.x, ey: end.y })).toBe('cône 4,5 m');
  });

  it.each([
    ['line', { x: 130, y: 60 }, true, { x: 160, y: 32 }], // a line starts in a cell's middle
    ['circle', { x: 100, y: 100 }, true, { x: 128, y: 128 }],
    ['circle', { x: 100, y: 100 }, false, { x: 100, y: 100 }],
  ] as const)('%s origin from %o with grid %s', (kind, p, grid, origin) => {
    expect(templateOrigin(kind, p, grid)).toEqual(origin);
  });

  it.each([
    [{ x: 10, y: 0 }, { x: 64, y: 0 }], // one cell at least
    [{ x: 0.5, y: 0 }, { x: 0.5, y: 0 }], // not yet moved: left alone
    [{ x: 0, y: -150 }, { x: 0, y: -128 }],
  ])('the end follows %o to %o', (pointer, end) => {
    const got = templateEnd({ x: 0, y: 0 }, pointer, true);
    expect(got.x).toBeCloseTo(end.x);
    expect(got.y).toBeCloseTo(end.y);
  });

  it.each([
    ['circle', 'rayon 3 m'],
    ['line', 'ligne 3 m'],
  ])('%s label', (kind, label) => {
    expect(templateLabel(tpl(kind, 0, 0, 0, 2 * C))).toBe(label);
  });
});

describe('rulerText', () => {
  const centre = (cx: number, cy: number) => ({ x: (cx + 0.5) * C, y: (cy + 0.5) * C });
  it.each([
    [centre(2, 2), centre(5, 4), true, '4,5 m · 3 cases'],
    [centre(2, 2), centre(3, 3), true, '1,5 m · 1 case'],
    [centre(2, 2), centre(2, 2), true, '0 m · 0 case'],
    [centre(0, 0), centre(4, 0), true, '6 m · 4 cases'],
    [{ x: 0, y: 0 }, { x: 3 * C, y: 4 * C }, false, '7,5 m'], // straight: 5 cells
    [{ x: 0, y: 0 }, { x: 100, y: 0 }, false, '2,3 m'],
  ])('%o → %o, grid %s: %s', (a, b, grid, text) => {
    expect(rulerText(a, b, grid)).toBe(text);
  });
});

describe('hexToRgba', () => {
  it.each([
    ['#c4524a', 0.5, 'rgba(196,82,74,0.5)'],
    ['#6A9BE0', 1, 'rgba(106,155,224,1)'],
    ['red', 0.2, 'rgba(196,82,74,0.2)'], // the first ink
    ['#fff', 1, 'rgba(196,82,74,1)'],
    [undefined, 1, 'rgba(196,82,74,1)'],
    ['#c4524a);background:url(x)', 1, 'rgba(196,82,74,1)'],
  ])('%s at %d', (hex, alpha, rgba) => {
    expect(hexToRgba(hex, alpha)).toBe(rgba);
  });
});

describe('templateCellRange', () => {
  it('is cut to the cells in view, so a huge template costs only the screen', () => {
    const huge = tpl('circle', 0, 0, 1e9, 0);
    const r = templateCellRange(huge, { x0: -100, y0: -100, x1: 1900, y1: 1000 });
    expect((r.c1 - r.c0) * (r.r1 - r.r0)).toBeLessThan(40 * 20);
  });

  it('spans the template around both ends when in view', () => {
    expect(templateCellRange(tpl('cone', 64, 64, 192, 64), { x0: -1e4, y0: -1e4, x1: 1e4, y1: 1e4 })).toEqual({ c0: -1, c1: 5, r0: -1, r1: 3 });
  });
});

describe('markAt', () => {
  const note: Mark = { id: 'n', kind: 'note', x: 100, y: 100, text: 'piège' };
  const circle = tpl('circle', 100, 100, 200, 100);
  const stroke: Mark = { id: 's', kind: 'draw', pts: [0, 100, 300, 100] };
  const zone: Mark = { id: 'v', kind: 'vfx', x: 100, y: 100 };
  const hit = { s: 1, playerView: false };

  it.each([
    ['the last mark in the list wins', [note, circle], 'c', hit],
    ['a note above a template', [circle, note], 'n', hit],
    ['notes are not hit in the players’ view', [circle, note], 'c', { s: 1, playerView: true }],
    ['a stroke passing under the point', [circle, stroke], 's', hit],
    ['a zone by the effects’ own test', [circle, zone], 'v', { ...hit, vfxHit: (): boolean => true }],
    ['a zone the effects do not hit', [circle, zone], 'c', { ...hit, vfxHit: (): boolean => false }],
  ] as const)('%s', (_name, marks, id, ctx) => {
    const named = marks.map((m) => (m === circle ? { ...m, id: 'c' } : m));
    expect(markAt(named, { x: 105, y: 104 }, ctx)?.id).toBe(id);
  });

  it('a note is reached from farther when zoomed out, up to the 0.6 floor', () => {
    expect(markAt([note], { x: 100, y: 126 }, { s: 1, playerView: false })).toBeUndefined();
    expect(markAt([note], { x: 100, y: 126 }, { s: 0.6, playerView: false })?.id).toBe('n');
    expect(markAt([note], { x: 100, y: 128 }, { s: 0.1, playerView: false })).toBeUndefined();
  });

  it('nothing under the point, and broken entries are skipped', () => {
    expect(markAt([null as unknown as Mark, circle], { x: 900, y: 900 }, hit)).toBeUndefined();
  });
});

describe('marksSignature', () => {
  const base = (): Mark[] => [
    { id: 'a', kind: 'cone', x: 0, y: 0, ex: 192, ey: 0, color: '#c4524a' },
    { id: 'b', kind: 'draw', pts: [0, 0, 10, 10, 20, 5], color: '#6a9be0' },
  ];
  const sig = marksSignature(base());

  it.each([
    ['an end point moved', (m: Mark[]) => (m[0].ex = 193)],
    ['a stroke point moved', (m: Mark[]) => (m[1].pts![3] = 11)],
    ['a stroke point added', (m: Mark[]) => m[1].pts!.push(30, 5)],
    ['a colour changed', (m: Mark[]) => (m[1].color = '#e7c77c')],
    ['a layer given', (m: Mark[]) => (m[0].layer = 'gm')],
    ['a kind changed', (m: Mark[]) => (m[0].kind = 'circle')],
    ['the order changed', (m: Mark[]) => m.reverse()],
    ['a mark removed', (m: Mark[]) => m.pop()],
  ])('changes when %s', (_name, change) => {
    const marks = base();
    change(marks);
    expect(marksSignature(marks)).not.toBe(sig);
  });

  it('stays for the same marks in another array, and for an id change that draws nothing new', () => {
    const marks = base();
    marks[0].id = 'z';
    expect(marksSignature(marks)).toBe(sig);
  });
});
