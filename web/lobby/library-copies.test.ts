import { describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import type { MapTile } from '../model/maps';
import { characterLibraryCopy, mapLibraryCopy, placedCharacter, placedMapItems, sheetSummary } from './library-copies';

const hero = {
  id: 7, name: 'Aldric', x: 320, y: 448, owner: 'u1', co: ['u2'], conds: ['poisoned'], condT: { poisoned: 3 },
  hidden: true, size: 2, img: 'data:image/png;base64,AAAA', effects: [{ k: 'fire' }],
  sheet: { cls: 'Guerrier', level: 3, race: 'Humain' },
} as unknown as Token;

describe('character copies', () => {
  it('drops what belongs to one table and keeps the rest, co-owners included', () => {
    const copy = characterLibraryCopy(hero);
    for (const field of ['id', 'x', 'y', 'owner', 'conds', 'condT']) expect(copy).not.toHaveProperty(field);
    expect(copy).toMatchObject({ name: 'Aldric', co: ['u2'], size: 2, img: hero.img, effects: [{ k: 'fire' }], hidden: true });
    copy.sheet!.level = 9;
    expect((hero.sheet as { level: number }).level).toBe(3);
  });

  it('comes back with the next id, at 0, 0, visible and without conditions or owner', () => {
    const placed = placedCharacter(characterLibraryCopy(hero), 12);
    expect(placed).toMatchObject({ id: 12, x: 0, y: 0, hidden: false, conds: [], co: ['u2'] });
    expect(placed).not.toHaveProperty('owner');
    expect(placed).not.toHaveProperty('condT');
  });
});

describe('map copies', () => {
  const map = { id: 't1', kind: 'img', key: 'img1', name: 'Caverne', x: 640, y: 128, w: 400, h: 300, scale: 1, pv: true } as MapTile;
  const items = {
    walls: [{ id: 'w1', x1: 640, y1: 128, x2: 1040, y2: 128 }],
    doors: [
      { id: 'd1', x1: 700, y1: 200, x2: 764, y2: 200, open: true },
      { id: 'd2', x1: 800, y1: 200, x2: 800, y2: 264, open: false },
    ],
    sources: [{ id: 'l1', type: 'torch', x: 840, y: 278, r: 4 }],
  };
  const saved = mapLibraryCopy(map, { x: 640, y: 128 }, items, { img: 'data:image/png;base64,BBBB', url: null });

  it('keeps positions relative to the map corner', () => {
    expect(saved.map).toMatchObject({ x: 0, y: 0, key: 'img1' });
    expect(saved.walls[0]).toMatchObject({ x1: 0, y1: 0, x2: 400, y2: 0 });
    expect(saved.doors.map((d) => [d.x1, d.y1, d.open])).toEqual([[60, 72, true], [160, 72, false]]);
    expect(saved.sources[0]).toMatchObject({ x: 200, y: 150, r: 4, type: 'torch' });
    expect(items.walls[0].x1).toBe(640);
  });

  it('places everything with new ids at the new corner, doors in their state', () => {
    let n = 0;
    const placed = placedMapItems(saved, { x: 64, y: 192 }, 'img9', (p) => `${p}-new${++n}`);
    expect(placed.map).toMatchObject({ key: 'img9', pv: false, x: 64, y: 192, name: 'Caverne' });
    expect(placed.map.id).not.toBe('t1');
    expect(placed.doors.map((d) => [d.id.startsWith('d'), d.x1, d.y1, d.open])).toEqual([[true, 124, 264, true], [true, 224, 264, false]]);
    expect(placed.sources[0]).toMatchObject({ x: 264, y: 342 });
    expect(new Set([placed.map.id, ...placed.walls.map((w) => w.id), ...placed.doors.map((d) => d.id)]).size).toBe(4);
  });
});

describe('sheetSummary', () => {
  it.each([
    ['class, level and race', { sheet: { cls: 'Guerrier', level: 3, race: 'Humain' } }, 'Guerrier 3 · Humain'],
    ['no race', { sheet: { cls: 'Mage', level: 1, race: '' } }, 'Mage 1'],
    ['custom sheet', { sheet: { kind: 'custom', cls: 'x' } }, ''],
    ['no sheet', {}, ''],
  ])('%s', (_label, data, text) => expect(sheetSummary(data as Partial<Token>)).toBe(text));
});
