// The plan of the demonstration crypt: rooms and corridors in cells, the walls derived from them,
// its door and its torches, and the seeded generator its painter draws with.
import { CELL_SIZE } from '../core/state';
import type { Door, LightSource, Wall } from '../model/vision';
import { makeId } from '../common/assetKeys';

type CellRect = readonly [number, number, number, number];

export const DEMO_ROOMS: readonly CellRect[] = [
  [2, 3, 8, 7],
  [10, 2, 6, 5],
  [9, 7, 8, 6],
  [4, 10, 4, 4],
];
export const DEMO_CORRIDORS: readonly CellRect[] = [
  [9, 5, 2, 1],
  [12, 7, 2, 1],
  [7, 11, 2, 1],
  [5, 9, 2, 1],
];
export const DEMO_TORCHES: readonly (readonly [number, number])[] = [
  [2.15, 3.6],
  [9.85, 8.3],
  [10.15, 2.6],
  [15.85, 4.6],
  [9.6, 12.85],
  [16.85, 10],
  [4.6, 13.85],
  [6, 3.15],
];
export const DEMO_TORCH_RADIUS = 4.2;
const DEMO_SEED = 42;
const PARK_MILLER_MULTIPLIER = 16807;
const PARK_MILLER_MODULUS = 2147483647;

/** "column,row" of every floor cell, rooms first, each rectangle column by column. */
export const demoFloorCells: ReadonlySet<string> = (() => {
  const cells = new Set<string>();
  for (const [c0, r0, w, h] of [...DEMO_ROOMS, ...DEMO_CORRIDORS]) {
    for (let c = c0; c < c0 + w; c++) for (let r = r0; r < r0 + h; r++) cells.add(`${c},${r}`);
  }
  return cells;
})();

export function isDemoFloor(column: number, row: number): boolean {
  return demoFloorCells.has(`${column},${row}`);
}

let demoSeed = DEMO_SEED;

/** Park and Miller's minimal standard generator: the same crypt on every screen and every load. */
export function demoRandom(): number {
  // 16,807 × a seed below 2^31 stays below 2^46: exact in a double.
  demoSeed = (demoSeed * PARK_MILLER_MULTIPLIER) % PARK_MILLER_MODULUS;
  return demoSeed / PARK_MILLER_MODULUS;
}

export function resetDemoRandom(): void {
  demoSeed = DEMO_SEED;
}

function runs(values: Iterable<number>): [number, number][] {
  const sorted = [...new Set(values)].sort((a, b) => a - b);
  const out: [number, number][] = [];
  for (const v of sorted) {
    const last = out[out.length - 1];
    if (last && v === last[1] + 1) last[1] = v;
    else out.push([v, v]);
  }
  return out;
}

/** One wall per run of open cell sides along each grid line, horizontal lines first. */
export function makeDemoWalls(): Wall[] {
  const horizontal = new Map<number, number[]>();
  const vertical = new Map<number, number[]>();
  const add = (lines: Map<number, number[]>, line: number, value: number) => {
    const list = lines.get(line) ?? [];
    list.push(value);
    lines.set(line, list);
  };
  for (const key of demoFloorCells) {
    const [c, r] = key.split(',').map(Number);
    if (!isDemoFloor(c, r - 1)) add(horizontal, r, c);
    if (!isDemoFloor(c, r + 1)) add(horizontal, r + 1, c);
    if (!isDemoFloor(c - 1, r)) add(vertical, c, r);
    if (!isDemoFloor(c + 1, r)) add(vertical, c + 1, r);
  }
  const walls: Wall[] = [];
  for (const line of [...horizontal.keys()].sort((a, b) => a - b)) {
    for (const [a, b] of runs(horizontal.get(line) ?? [])) {
      walls.push({ id: makeId('w'), x1: a * CELL_SIZE, y1: line * CELL_SIZE, x2: (b + 1) * CELL_SIZE, y2: line * CELL_SIZE });
    }
  }
  for (const line of [...vertical.keys()].sort((a, b) => a - b)) {
    for (const [a, b] of runs(vertical.get(line) ?? [])) {
      walls.push({ id: makeId('w'), x1: line * CELL_SIZE, y1: a * CELL_SIZE, x2: line * CELL_SIZE, y2: (b + 1) * CELL_SIZE });
    }
  }
  return walls;
}

export function makeDemoDoors(): Door[] {
  return [{ id: 'dd1', x1: 9 * CELL_SIZE, y1: 11 * CELL_SIZE, x2: 9 * CELL_SIZE, y2: 12 * CELL_SIZE, open: false }];
}

export function makeDemoLights(): LightSource[] {
  return DEMO_TORCHES.map(([c, r], i) => ({ id: `d${i}`, type: 'torch', x: c * CELL_SIZE, y: r * CELL_SIZE, r: DEMO_TORCH_RADIUS }));
}
