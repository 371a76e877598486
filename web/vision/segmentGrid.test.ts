import { describe, expect, it } from 'vitest';
import { buildSegmentGrid, readCrossings, type Segment } from './segmentGrid';
import { crossingPoint, segmentSlack } from './sightRules';

/** Every crossing of the segments, each pair tested once as the plain cast does. */
function pairwise(segments: readonly Segment[]): [number, number][] {
  const found: [number, number][] = [];
  segments.forEach(([ax, ay, ax2, ay2], s) => {
    for (const [bx, by, bx2, by2] of segments.slice(s + 1)) {
      const point = crossingPoint(ax, ay, ax2 - ax, ay2 - ay, segmentSlack(ax2 - ax, ay2 - ay), bx, by, bx2 - bx, by2 - by, segmentSlack(bx2 - bx, by2 - by));
      if (point) found.push(point);
    }
  });
  return found;
}

/** The crossings the grid finds once every cell has been read, in the order of the pairwise search. */
function cellByCell(segments: readonly Segment[]): [number, number][] {
  const grid = buildSegmentGrid(segments);
  // A cell read twice must not find its crossings twice.
  for (let round = 0; round < 2; round++) for (let c = 0; c < grid.nx * grid.ny; c++) readCrossings(grid, c);
  const found: [number, number][] = [];
  for (let k = 0; k < grid.crossingCount; k++) found.push([grid.crossings[k * 2], grid.crossings[k * 2 + 1]]);
  const key = ([x, y]: [number, number]) => `${x},${y}`;
  return found.sort((a, b) => key(a).localeCompare(key(b)));
}

/** Short filler walls so that the grid has many small cells. */
const filler: Segment[] = Array.from({ length: 60 }, (_, k) => [(k % 10) * 100 + 5, Math.floor(k / 10) * 100 + 5, (k % 10) * 100 + 15, Math.floor(k / 10) * 100 + 5]);

describe('crossings found cell by cell', () => {
  it.each<[string, Segment[]]>([
    ['two long walls crossing over many cells', [[0, 0, 1000, 600], [0, 600, 1000, 0]]],
    ['three walls through one point', [[0, 300, 1000, 300], [500, 0, 500, 600], [0, 0, 1000, 600]]],
    ['a crossing on a cell line', [[0, 200, 1000, 200], [400, 0, 400, 600]]],
    ['a wall ending on another: a corner, not a crossing', [[0, 300, 1000, 300], [500, 300, 500, 600]]],
    ['walls in line, overlapping', [[0, 300, 600, 300], [400, 300, 1000, 300]]],
    ['a slanted fan of walls', Array.from({ length: 12 }, (_, k): Segment => [0, k * 50, 1000, 600 - k * 40])],
  ])('%s: the same crossings as the pairwise search, each once', (_, walls) => {
    const segments = [...walls, ...filler];
    const key = ([x, y]: [number, number]) => `${x},${y}`;
    expect(cellByCell(segments)).toEqual(pairwise(segments).sort((a, b) => key(a).localeCompare(key(b))));
  });
});
