import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import type { MapTile } from '../maps/types';
import { initialTableState, mergeIntoTable, writableTable as state, type TableState } from '../core/state';
import { session } from '../core/session';
import { changeTable, type TableChange } from '../core/table-changes';
import { fogState } from './fogCanvases';
import { visionSignals } from './signals';
import { install } from './install';

const tok = (id: number, extra: Partial<Token> = {}): Token => ({
  id, name: `T${id}`, color: '#000000', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra,
});
const map = (id: string, extra: Partial<MapTile> = {}): MapTile => ({ id, kind: 'img', name: id, x: 0, y: 0, w: 640, h: 640, scale: 1, ...extra });

/** Changes the received table; what it returns is dropped. */
type Edit = (table: TableState) => unknown;
const change = (parts: TableChange, edit: Edit) => changeTable(parts, edit, { origin: 'remote' });
const hero = (table: TableState) => table.tokens.find((t) => t.id === 1)!;
const monster = (table: TableState) => table.tokens.find((t) => t.id === 2)!;

beforeAll(install);

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.tokens = [tok(1, { pj: true, vision: 18 }), tok(2)];
  state.maps = [map('a'), map('b', { x: 640 })];
  state.walls = [{ id: 'w1', x1: 0, y1: 0, x2: 64, y2: 0 }];
  state.doors = [];
  state.fog = true;
  state.scene = 's1';
  session.role = 'gm';
  // Brought in line with this table before each case.
  changeTable({ whole: true }, undefined, { save: false });
  visionSignals.fogDirty = false;
  fogState.exploredCanvas = document.createElement('canvas');
});

describe('the fog follows the tokens only where someone sees', () => {
  const cases: [string, number[], Edit, boolean][] = [
    ['a monster is wounded', [2], (t) => (monster(t).hp = 1), false],
    ['a monster moves', [2], (t) => (monster(t).x = 4), false],
    ['a player character is wounded but stands', [1], (t) => (hero(t).hp = 2), false],
    ['a player character moves', [1], (t) => (hero(t).x = 4), true],
    ['a player character falls', [1], (t) => (hero(t).hp = 0), true],
    ['a player character sees farther', [1], (t) => (hero(t).vision = 30), true],
    ['a token is no player character any more', [1], (t) => (hero(t).pj = false), true],
    ['a monster becomes a player character', [2], (t) => (monster(t).pj = true), true],
  ];
  it.each(cases)('%s: fog rebuilt %s', (_case, ids, edit, dirty) => {
    change({ tokens: ids }, edit);
    expect(visionSignals.fogDirty).toBe(dirty);
  });
});

describe('the occluders follow the geometry', () => {
  const cases: [string, Edit, boolean][] = [
    ['a received table with the same walls', (t) => (t.tokens[1].hp = 1), false],
    ['a received table with a new wall', (t) => t.walls!.push({ id: 'w2', x1: 0, y1: 64, x2: 64, y2: 64 }), true],
    ['a received table with a map moved', (t) => (t.maps![1].x = 704), true],
  ];
  it.each(cases)('%s: cast again %s', (_case, edit, cast) => {
    const version = visionSignals.geometryVersion;
    change({ whole: true }, edit);
    expect(visionSignals.geometryVersion !== version).toBe(cast);
    expect(visionSignals.fogDirty).toBe(true);
  });
});

describe('the exploration memory follows the scene and the maps', () => {
  const cases: [string, TableChange, Edit, boolean][] = [
    ['another scene shows', { scene: true }, (t) => (t.scene = 's2'), true],
    ['a map is turned', { geometry: true }, (t) => (t.maps![0].ang = 90), true],
    ['a map is mirrored', { geometry: true }, (t) => (t.maps![0].fx = true), true],
    ['a map is scaled', { geometry: true }, (t) => (t.maps![0].scale = 2), true],
    ['a map is taken away', { geometry: true }, (t) => t.maps!.pop(), true],
    ['the fog is switched on again', { fog: true }, (t) => (t.fog = true), false],
    ['a map is moved', { geometry: true }, (t) => (t.maps![0].x = 64), false],
    ['the scene is renamed', { scene: true }, (t) => (t.scenes = [{ id: 's1', name: 'Crypte', pjPos: {}, view: null }]), false],
    ['the camera is locked', { scene: true }, (t) => (t.camLock = { x: 1, y: 2, s: 1 }), false],
    ['a whole table with the same scene and maps', { whole: true }, (t) => (t.grid = !t.grid), false],
  ];
  it.each(cases)('%s: memory reloaded %s', (_case, parts, edit, reloaded) => {
    change(parts, edit);
    expect(fogState.exploredCanvas === null).toBe(reloaded);
  });

  it('the fog switched off then on reloads the memory when it comes back', () => {
    change({ fog: true }, (t) => (t.fog = false));
    fogState.exploredCanvas = document.createElement('canvas');
    change({ fog: true }, (t) => (t.fog = true));
    expect(fogState.exploredCanvas).toBeNull();
  });

  it('a map turned by its knob drops the memory once the gesture ends', () => {
    visionSignals.pointerGesture = true;
    change({ geometry: true }, (t) => (t.maps![0].ang = 45));
    expect(fogState.exploredCanvas).not.toBeNull();
    visionSignals.pointerGesture = false;
    change({ fog: true }, () => undefined);
    expect(fogState.exploredCanvas).toBeNull();
  });
});
