import { describe, expect, it } from 'vitest';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from './state';

describe('the initial table', () => {
  const table = initialTableState();

  it('holds the five demonstration tokens, the first two as player characters', () => {
    expect(table.tokens.map((t) => [t.id, t.name, t.color, t.x, t.y, t.hp, t.max, t.init, t.size, t.vision, t.hidden, t.pj === true])).toEqual([
      [1, 'Aldric', '#2f5aa8', 5, 6, 24, 24, 2, 1, 9, false, true],
      [2, 'Sélène', '#3f6b4f', 6, 7, 17, 17, 4, 1, 18, false, true],
      [3, 'Gobelin', '#7d2018', 11, 4, 7, 7, 2, 1, 0, false, false],
      [4, 'Gobelin', '#7d2018', 13, 3, 7, 7, 2, 1, 0, true, false],
      [5, 'Ogre', '#5b3a7a', 13, 9, 59, 59, -1, 2, 0, false, false],
    ]);
    expect(table.tokens.slice(2).some((t) => 'pj' in t)).toBe(false);
  });

  it('has the demonstration defaults and nothing else', () => {
    const { tokens: _tokens, ...rest } = table;
    expect(rest).toEqual({
      nextId: 6,
      weather: { type: 'none', k: 0.6 },
      sound: { loops: { cave: 0.4, fire: 0.3 }, tracks: [] },
      customBeasts: [],
      roster: [],
      soundLib: { over: {}, loops: [], sfx: [] },
      beastRand: false,
      volume: 0.7,
      maps: null,
      backdrop: false,
      grid: true,
      lights: true,
      ambient: 0.7,
      sources: null,
      walls: null,
      doors: null,
      marks: [],
      ink: 0,
      fog: false,
      revealed: {},
      order: [],
      turn: -1,
      round: 0,
    });
  });

  it('is a fresh record each time', () => {
    const other = initialTableState();
    other.tokens[0].x = 99;
    other.marks.push({ id: 'm1', kind: 'note' });
    expect(initialTableState().tokens[0].x).toBe(5);
    expect(initialTableState().marks).toEqual([]);
  });
});

describe('mergeIntoState', () => {
  it('copies incoming fields in place and keeps the ones it lacks', () => {
    const before = state;
    state.volume = 0.3;
    state.folders = [{ id: 'f1', name: 'Alliés' }];
    mergeIntoTable(state, { fog: true, tokens: [] });
    expect(state).toBe(before);
    expect(state.fog).toBe(true);
    expect(state.tokens).toEqual([]);
    expect(state.volume).toBe(0.3);
    expect(state.folders).toEqual([{ id: 'f1', name: 'Alliés' }]);
  });

  it('never touches the prototype through a stored "__proto__" key', () => {
    mergeIntoTable(state, JSON.parse('{"__proto__": {"polluted": true}, "ink": 2}'));
    expect(state.ink).toBe(2);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect((state as unknown as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each([null, undefined, 'text' as never])('ignores %s', (value) => {
    expect(() => mergeIntoTable(state, value)).not.toThrow();
  });
});

it('starts the interface globals idle', () => {
  expect(ui).toMatchObject({
    selectedTokenId: null,
    sheetTokenId: null,
    view: { x: 0, y: 0, s: 1 },
    advantageMode: 0,
    fogBrushMode: false,
    playerView: false,
    editMode: false,
    editorTool: 'torch',
    selectedLightId: null,
    boardTool: 'select',
    wallStart: null,
    hoverPoint: null,
  });
});
