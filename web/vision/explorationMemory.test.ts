import { beforeEach, describe, expect, it } from 'vitest';
import { initialTableState, mergeIntoTable, writableTable as state } from '../core/state';
import { session } from '../core/session';
import { fogState } from './fogCanvases';
import {
  applyExplorationReset,
  explorationKey,
  explorationMemory,
  MAX_EXPLORATION_SNAPSHOTS,
  parseSnapshot,
  snapshotFits,
  storeSnapshot,
} from './explorationMemory';

const IMG = 'data:image/webp;base64,AAAA';
const rect = { X: -256, Y: 0, W: 1280, H: 960 };

/** A storage that refuses writes beyond a number of entries, as a full browser storage would. */
class SmallStorage implements Storage {
  private map = new Map<string, string>();
  constructor(private room = Infinity) {}
  get length() {
    return this.map.size;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (!this.map.has(k) && this.map.size >= this.room) throw new DOMException('full', 'QuotaExceededError');
    this.map.set(k, v);
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
  clear() {
    this.map.clear();
  }
}

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  session.currentCampaign = null;
  state.scene = 'sc1';
  localStorage.clear();
});

describe('snapshot entries', () => {
  it('are keyed by campaign and scene, "local" without a campaign', () => {
    expect(explorationKey()).toBe('tb-exp:local:sc1');
    session.currentCampaign = { id: 'c42', name: 'Camp', gm: 'u1' };
    state.scene = 'sc7';
    expect(explorationKey()).toBe('tb-exp:c42:sc7');
  });

  it.each([
    ['well formed', JSON.stringify({ t: 5, b: [-256, 0, 1280, 960], r: 0, img: IMG }), true],
    ['not JSON', '{"b":', false],
    ['a rectangle of three numbers', JSON.stringify({ b: [0, 0, 1], r: 0, img: IMG }), false],
    ['an image that is no data image', JSON.stringify({ b: [0, 0, 1, 1], r: 0, img: 'https://x/y.webp' }), false],
    ['a counter that is text', JSON.stringify({ b: [0, 0, 1, 1], r: '0', img: IMG }), false],
    ['null', 'null', false],
  ])('read when %s: %s', (_case, text, ok) => {
    expect(parseSnapshot(text) !== null).toBe(ok);
  });

  it.each([
    ['same rectangle and counter', [-256, 0, 1280, 960], 2, 2, true],
    ['another counter', [-256, 0, 1280, 960], 1, 2, false],
    ['a moved map', [-192, 0, 1280, 960], 2, 2, false],
    ['a wider world', [-256, 0, 1344, 960], 2, 2, false],
  ] as const)('fit the explored canvas with %s: %s', (_case, b, r, expReset, fits) => {
    expect(snapshotFits({ b: [...b], r, img: IMG }, rect, expReset)).toBe(fits);
  });
});

describe('storing snapshots', () => {
  const snap = (t: number) => ({ t, b: [0, 0, 64, 64] as [number, number, number, number], r: 0, img: IMG });

  it(`keeps at most ${MAX_EXPLORATION_SNAPSHOTS}, dropping the oldest, and leaves other keys alone`, () => {
    const storage = new SmallStorage();
    storage.setItem('tb-state-v4', '{}');
    for (let i = 0; i < 30; i++) storeSnapshot(storage, `tb-exp:c:s${i}`, snap(1000 + ((i * 7) % 30)));
    const kept = [...Array(storage.length).keys()].map((i) => storage.key(i)!).filter((k) => k.startsWith('tb-exp:'));
    expect(kept).toHaveLength(MAX_EXPLORATION_SNAPSHOTS);
    expect(storage.getItem('tb-state-v4')).toBe('{}');
    // The newest write always stays.
    expect(kept).toContain('tb-exp:c:s29');
  });

  it('drops the oldest and tries once more when the storage is full', () => {
    const storage = new SmallStorage(3);
    storage.setItem('tb-state-v4', '{}');
    storeSnapshot(storage, 'tb-exp:c:old', snap(1));
    storeSnapshot(storage, 'tb-exp:c:mid', snap(2));
    storeSnapshot(storage, 'tb-exp:c:new', snap(3));
    expect(storage.getItem('tb-exp:c:old')).toBeNull();
    expect(parseSnapshot(storage.getItem('tb-exp:c:new'))).not.toBeNull();
    expect(storage.getItem('tb-state-v4')).toBe('{}');
  });

  it('gives up quietly when even that fails', () => {
    const storage = new SmallStorage(1);
    storage.setItem('tb-state-v4', '{}');
    expect(() => storeSnapshot(storage, 'tb-exp:c:a', snap(1))).not.toThrow();
    expect(storage.getItem('tb-state-v4')).toBe('{}');
  });
});

describe('exploration reset', () => {
  beforeEach(() => {
    explorationMemory.lastExpReset = null;
  });

  it('takes the first counter as its baseline, then drops this browser’s memory when it changes', () => {
    const canvas = document.createElement('canvas');
    localStorage.setItem(explorationKey(), 'kept');
    localStorage.setItem('tb-exp:local:other', 'kept');
    fogState.exploredCanvas = canvas;
    state.expReset = 2;
    applyExplorationReset();
    expect([localStorage.getItem(explorationKey()), fogState.exploredCanvas]).toEqual(['kept', canvas]);
    applyExplorationReset();
    expect(fogState.exploredCanvas).toBe(canvas);
    state.expReset = 3;
    applyExplorationReset();
    expect(localStorage.getItem(explorationKey())).toBeNull();
    expect(localStorage.getItem('tb-exp:local:other')).toBe('kept');
    expect(fogState.exploredCanvas).toBeNull();
    expect(explorationMemory.lastExpReset).toBe(3);
  });
});
