import { describe, expect, it } from 'vitest';
import { COLUMN_DEFAULTS, clampColumnWidth, fittedColumnWidths, isNarrowMap, readColumnWidths } from './columns';

describe('readColumnWidths', () => {
  it.each([
    ['nothing stored', null, COLUMN_DEFAULTS],
    ['not JSON', '{c:400', COLUMN_DEFAULTS],
    ['not an object', '"wide"', COLUMN_DEFAULTS],
    ['both widths', '{"c":400,"s":500}', { c: 400, s: 500 }],
    ['one width', '{"s":500}', { c: 340, s: 500 }],
    ['a text width', '{"c":"400px","s":500}', { c: 340, s: 500 }],
    ['a null width', '{"c":null,"s":300}', { c: 340, s: 300 }],
    ['below the minimum', '{"c":20,"s":289}', COLUMN_DEFAULTS],
    ['beyond the maximum', '{"c":5000,"s":721}', COLUMN_DEFAULTS],
  ])('%s', (_case, stored, expected) => {
    expect(readColumnWidths(stored)).toEqual(expected);
  });
});

describe('clampColumnWidth', () => {
  it.each([
    ['chat dragged far left stops at its minimum', 'c', -500, 1440, 360, 260],
    ['side dragged far right stops at its minimum', 's', 10, 1440, 340, 290],
    ['chat dragged far right stops short of the board', 'c', 2000, 1440, 360, 660],
    ['no column grows past 720', 'c', 2000, 2560, 360, 720],
    ['the minimum wins over a small window', 'c', 500, 900, 360, 260],
    ['a width in range is rounded', 's', 402.6, 1440, 340, 403],
  ] as const)('%s', (_case, column, proposed, windowWidth, other, expected) => {
    expect(clampColumnWidth(column, proposed, windowWidth, other)).toBe(expected);
  });
});

describe('isNarrowMap', () => {
  it('is set at 1200 px with both columns shown and cleared with both folded', () => {
    expect(isNarrowMap(1200, 352, 372)).toBe(true);
    expect(isNarrowMap(1200, 30, 30)).toBe(false);
  });
  it('is cleared exactly at 760 px of free board', () => {
    expect(isNarrowMap(760 + 352 + 372, 352, 372)).toBe(false);
    expect(isNarrowMap(759 + 352 + 372, 352, 372)).toBe(true);
  });
});

describe('fittedColumnWidths', () => {
  const open = { c: false, s: false };
  it.each([
    ['a wide window keeps the stored widths', COLUMN_DEFAULTS, 1440, open, COLUMN_DEFAULTS],
    ['the smallest desktop window narrows both until the board has its minimum', COLUMN_DEFAULTS, 1000, open, { c: 276, s: 304 }],
    ['a window just short of room takes in proportion to what each can give', { c: 440, s: 360 }, 1200, open, { c: 426, s: 354 }],
    ['a folded chat gives nothing and leaves room enough', COLUMN_DEFAULTS, 1000, { c: true, s: false }, COLUMN_DEFAULTS],
    ['columns at their minimums stay there', { c: 260, s: 290 }, 961, open, { c: 260, s: 290 }],
  ] as const)('%s', (_case, widths, windowWidth, folded, expected) => {
    expect(fittedColumnWidths(widths, windowWidth, folded)).toEqual(expected);
  });
});
