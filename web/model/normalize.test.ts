import { describe, expect, it } from 'vitest';
import { normalizeTable, TABLE_FORMAT } from './normalize';
import { serializeState } from './serialize';
import { SCENE_KEYS } from './scene';
import { initialTableState } from './table';

const VIEW = { x: 10, y: 20, s: 1.5 };

describe('normalizeTable', () => {
  it('gives a table saved before scenes existed the crypt scene and marks its heroes', () => {
    const table = normalizeTable({ tokens: [{ id: 1, name: 'Aldric' }, { id: 3, name: 'Gobelin' }, { id: 9, name: 'Sélène', pj: false }] });
    expect(table.format).toBe(TABLE_FORMAT);
    expect(table.scenes).toMatchObject([{ id: 'sc1', name: 'La Crypte des Gobelins', pjPos: {}, view: null }]);
    expect([table.scene, table.partyScene]).toEqual(['sc1', 'sc1']);
    expect(table.tokens.map((t) => t.pj)).toEqual([true, false, false]);
  });

  it('gives a current table that lost its scenes a first scene named after the displayed id', () => {
    const table = normalizeTable({ format: 1, tokens: [{ id: 1, name: 'Aldric' }], scenes: [], scene: 's9' });
    expect(table.scenes).toMatchObject([{ id: 's9', name: 'Scène 1' }]);
    expect(table.tokens[0].pj).toBeUndefined();
  });

  it.each([
    ['a text', 'table'],
    ['null', null],
    ['a list', [1, 2]],
    ['a number', 42],
  ])('makes a usable table of %s', (_case, raw) => {
    const table = normalizeTable(raw);
    expect(table.tokens).toEqual([]);
    expect(table.scenes).toHaveLength(1);
    expect(table.weather).toEqual({ type: 'none', k: 0.6 });
  });

  it('repairs or drops each wrong field and keeps the right ones', () => {
    const table = normalizeTable({
      format: 1,
      tokens: [{ id: 4, name: 7, x: '3', hp: 5, co: ['u1', 2], layer: 'roof', condT: { prone: 2, stunned: 'x' } }, { name: 'no id' }, null],
      roster: 'none',
      nextId: 2,
      maps: [{ id: 't1', key: 'img1', kind: 'img', name: 'Port', x: 0, y: 0, w: 100, h: 50, scale: 'big' }, { id: 't2', w: 0, h: 5 }],
      walls: { a: 1 },
      marks: [{ id: 'm1', kind: 'note', x: 1, y: 2, text: 'ici' }, { kind: 'draw' }],
      order: [{ id: 4, v: '12' }, 5],
      revealed: { '1,1': 1, '2,2': true },
      turn: 1.5,
      volume: 5,
      ink: 7,
      weather: null,
      sound: { loops: { cave: 0.4, fire: 'loud' }, tracks: 'none' },
      hpRing: 'nobody',
      theme: 'sombre',
      scenes: [null, { id: 's2', name: 4, pjPos: [] }, { name: 'sans id' }],
      scene: 'zz',
      partyScene: 3,
    });
    expect(table.tokens).toEqual([
      { id: 4, name: 'Inconnu', color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 10, init: 0, vision: 0, hidden: false, co: ['u1'], condT: { prone: 2 } },
    ]);
    expect(table.roster).toEqual([]);
    expect(table.nextId).toBe(5);
    expect(table.maps).toEqual([{ id: 't1', key: 'img1', kind: 'img', name: 'Port', x: 0, y: 0, w: 100, h: 50, scale: 1 }]);
    expect(table.walls).toBeNull();
    expect(table.marks).toEqual([{ id: 'm1', kind: 'note', x: 1, y: 2, text: 'ici' }]);
    expect(table.order).toEqual([{ id: 4, v: null }]);
    expect(table.revealed).toEqual({ '1,1': 1 });
    expect([table.turn, table.volume, table.ink]).toEqual([-1, 0.7, 0]);
    expect(table.weather).toEqual({ type: 'none', k: 0.6 });
    expect(table.sound).toEqual({ loops: { cave: 0.4 }, tracks: [] });
    expect(table.hpRing).toBeUndefined();
    expect(table.theme).toBe('sombre');
    expect(table.scenes).toHaveLength(1);
    expect(table.scenes?.[0]).toMatchObject({ id: 's2', name: 'Scène', pjPos: {}, view: null });
    // The displayed scene shares the top level's lists.
    expect(table.scenes?.[0].tokens).toBe(table.tokens);
    expect([table.scene, table.partyScene]).toEqual(['s2', 's2']);
  });

  it.each([
    ['a rules row without key', { system: { id: 'custom', stats: [{ key: 'phy', def: '2' }, { label: 'x' }] } }, { system: { id: 'custom', stats: [{ key: 'phy' }] } }],
    ['an unreadable system', { system: 'dnd' }, { system: undefined }],
    ['a creature without id', { customBeasts: [{ id: 'cb1', name: 'Loup', ac: '13' }, { name: 'x' }] }, { customBeasts: [{ id: 'cb1', name: 'Loup' }] }],
    ['a critical sound of an unknown mode', { critSnd: { crit: { mode: 'loud' }, fumble: 'x' } }, { critSnd: { crit: { mode: '' } } }],
    ['a quest without its fields', { quests: [{ id: 'q1', steps: [{ done: 1 }] }] }, { quests: [{ id: 'q1', title: '', status: 'active', giver: '', desc: '', secret: '', steps: [{ text: '', done: false }], visible: false }] }],
    ['a journal entry of unreadable visibility', { journal: [{ id: 'j1', visibility: 'public' }] }, { journal: [{ id: 'j1', author: null, title: 'Sans titre', body: '', visibility: 'gm', created_at: '', updated_at: '' }] }],
  ])('repairs %s', (_case, raw, expected) => {
    const table = normalizeTable({ format: 1, tokens: [], ...raw }) as unknown as Record<string, unknown>;
    for (const [key, value] of Object.entries(expected)) expect(table[key]).toEqual(value);
  });

  it('neither pollutes prototypes nor changes its input', () => {
    const text = '{"tokens":[{"id":2,"name":"X","__proto__":{"polluted":1}}],"__proto__":{"polluted":1},"solo":{"__proto__":{"polluted":1},"u1":"s1"}}';
    const raw: unknown = JSON.parse(text);
    const table = normalizeTable(raw);
    expect(JSON.stringify(raw)).toBe(text);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(table)).toBe(Object.prototype);
    expect(Object.getPrototypeOf(table.tokens[0])).toBe(Object.prototype);
    expect(table.solo).toEqual({ u1: 's1' });
  });

  it('repairs its own result to the same table', () => {
    const once = normalizeTable(initialTableState());
    const text = serializeState(once, VIEW);
    expect(serializeState(normalizeTable(JSON.parse(text)), VIEW)).toBe(text);
  });
});

describe('serializeState', () => {
  it('writes the displayed scene’s fields at the top level only, with the board view, and leaves the table alone', () => {
    const table = normalizeTable({ ...initialTableState(), maps: [], walls: [], doors: [], sources: [] });
    const other = { id: 's2', name: 'Port', pjPos: {}, view: null, tokens: [], fog: true };
    table.scenes?.push(other);
    const stored = JSON.parse(serializeState(table, VIEW));
    const shown = stored.scenes[0];
    for (const key of SCENE_KEYS) expect(shown).not.toHaveProperty(key);
    expect(shown.view).toEqual(VIEW);
    expect(stored.scenes[1]).toEqual(other);
    expect(stored.tokens).toHaveLength(5);
    expect(table.scenes?.[0].tokens).toBe(table.tokens);
    expect(table.scenes?.[0].view).toBeNull();
  });

  it('writes once the scene fields that an earlier save stored twice', () => {
    const table = normalizeTable({ ...initialTableState(), maps: [], walls: [], doors: [], sources: [] });
    const clean = serializeState(table, VIEW);
    const doubled = JSON.parse(clean);
    Object.assign(doubled.scenes[0], { tokens: doubled.tokens, marks: [], fog: true, round: 4 });
    expect(serializeState(normalizeTable(doubled), VIEW)).toBe(clean);
  });

  it('gives the same text twice without a change', () => {
    const table = normalizeTable(initialTableState());
    expect(serializeState(table, VIEW)).toBe(serializeState(table, VIEW));
  });
});
