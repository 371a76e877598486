import { describe, expect, it } from 'vitest';
import type { TableChange } from '../core/table-changes';
import { normalizeTable } from '../model/normalize';
import type { Raw } from '../model/repair';
import { publicState } from './projection';
import { copyTexts, deltaText, emptyTouched, noteChange, projectionTexts } from './projectionTexts';
import { applyDelta, changeOfDelta, readDelta } from './stateDelta';

/** The game master's table as his save writes it: a few tokens, walls, a quest, the initiative. */
function gmTable(): Raw {
  const token = (id: number, name: string, extra: Raw = {}) => ({ id, name, x: id, y: 0, hp: 7, max: 7, hidden: false, sheet: { cls: 'Guerrier', level: 2, notes: `notes de ${name}` }, ...extra });
  return {
    scene: 'sc1',
    partyScene: 'sc1',
    scenes: [{ id: 'sc1', name: 'Le port', pjPos: {}, view: null }, { id: 'sc2', name: 'La crypte', pjPos: {}, view: null, tokens: [token(50, 'Liche')] }],
    tokens: [
      token(1, 'Brune', { owner: 'u1', pj: true, vision: 12 }),
      token(2, 'Gobelin', { sheetDnd: { secret: 'piège' } }),
      token(3, 'Espion', { hidden: true }),
      token(4, 'Orc'),
    ],
    walls: [{ id: 'w1', x1: 0, y1: 0, x2: 5, y2: 0 }],
    marks: [],
    order: [{ id: 2, v: 15 }, { id: 3, v: 12 }, { id: 1, v: 9 }],
    turn: 0,
    round: 1,
    backdropAnim: 'gif',
    quests: [{ id: 'q1', title: 'Le sceau', visible: false, secret: 'le maire ment' }],
    roster: [],
  };
}

const find = (table: Raw, id: number) => (table.tokens as Raw[]).find((token) => token.id === id)!;

/** What players hold of a projection: the page repairs what it receives. */
const playerCopy = (table: Raw) => normalizeTable(JSON.parse(JSON.stringify(publicState(table))));

interface Case {
  name: string;
  change: TableChange;
  edit: (table: Raw) => void;
  /** What the delta's text must hold and must never hold. */
  holds?: string[];
  hides?: string[];
}

const CASES: Case[] = [
  { name: 'a move', change: { tokens: [4] }, edit: (t) => void (find(t, 4).x = 9), holds: ['"t":[{"id":4'], hides: ['Brune', 'Gobelin', '"o"', '"ids"', 'w1'] },
  { name: 'a token hidden', change: { tokens: [2] }, edit: (t) => void (find(t, 2).hidden = true), holds: ['"rm":[2]'], hides: ['Gobelin'] },
  { name: 'a token shown again, in its place', change: { tokens: [3] }, edit: (t) => void (find(t, 3).hidden = false), holds: ['"o":[[3,2]]', 'Espion'] },
  { name: 'a token put on the game master’s layer', change: { tokens: [4] }, edit: (t) => void (find(t, 4).layer = 'gm'), holds: ['"rm":[4]'], hides: ['Orc'] },
  { name: 'a token removed', change: { tokens: 'all' }, edit: (t) => void (t.tokens = (t.tokens as Raw[]).filter((token) => token.id !== 2)), holds: ['"rm":[2]'] },
  { name: 'a token added', change: { tokens: [5] }, edit: (t) => void (t.tokens as Raw[]).push({ id: 5, name: 'Loup', x: 1, y: 1 }), holds: ['"o":[[5,3]]', 'Loup'] },
  { name: 'a token brought to the front', change: { tokens: [1] }, edit: (t) => void (t.tokens as Raw[]).push(...(t.tokens as Raw[]).splice(0, 1)), holds: ['"o":[[1,2]]'], hides: ['"t"'] },
  { name: 'the tokens reordered', change: { tokens: 'all' }, edit: (t) => void (t.tokens as Raw[]).reverse(), holds: ['"ids":[4,2,1]'] },
  { name: 'an unowned token’s secret sheet changed', change: { tokens: [2] }, edit: (t) => void (find(t, 2).sheetDnd = { secret: 'autre piège' }), hides: ['piège'] },
  { name: 'a character’s sheet changed', change: { tokens: [1] }, edit: (t) => void ((find(t, 1).sheet as Raw).notes = 'blessée'), holds: ['blessée'] },
  { name: 'a hidden token moved', change: { tokens: [3] }, edit: (t) => void (find(t, 3).x = 40) },
  { name: 'a wall drawn', change: { geometry: true }, edit: (t) => void (t.walls as Raw[]).push({ id: 'w2', x1: 1, y1: 1, x2: 2, y2: 2 }), holds: ['"walls":'] },
  { name: 'the turn passed to a hidden combatant', change: { order: true }, edit: (t) => void (t.turn = 1), holds: ['"turn":-1'], hides: ['Espion'] },
  { name: 'a quest shown', change: { notebook: true }, edit: (t) => void ((t.quests as Raw[])[0].visible = true), holds: ['Le sceau'], hides: ['le maire ment'] },
  { name: 'an animated backdrop made still', change: { maps: true }, edit: (t) => void delete t.backdropAnim, holds: ['"backdropAnim":null'] },
  {
    name: 'an undo of many things',
    change: { whole: true },
    edit: (t) => {
      find(t, 1).x = 30;
      find(t, 4).hidden = true;
      t.round = 2;
      (t.walls as Raw[]).length = 0;
    },
    hides: ['Orc'],
  },
];

describe('a publication’s delta laid over the previous publication', () => {
  it.each(CASES)('$name leaves the player with the new projection', ({ change, edit, holds = [], hides = [] }) => {
    const before = gmTable();
    const published = projectionTexts(publicState(before));
    const current = copyTexts(published);
    const touched = emptyTouched();
    const after = structuredClone(before);
    edit(after);
    noteChange(current, publicState(after), change, touched);
    const text = deltaText(published, current, touched);

    const player = playerCopy(before);
    if (text !== null) applyDelta(player, readDelta(text)!, () => undefined);
    expect(player).toEqual(playerCopy(after));
    for (const part of holds) expect(text).toContain(part);
    for (const part of hides) expect(text ?? '').not.toContain(part);
  });

  it('is nothing when players would see nothing new', () => {
    const before = gmTable();
    const published = projectionTexts(publicState(before));
    const current = copyTexts(published);
    const touched = emptyTouched();
    const after = structuredClone(before);
    find(after, 3).x = 40;
    noteChange(current, publicState(after), { tokens: [3] }, touched);
    expect(deltaText(published, current, touched)).toBeNull();
  });

  it('follows a table changed in place through saves nobody described, however deep the change', () => {
    const live = gmTable();
    let published = projectionTexts(publicState(live));
    const player = playerCopy(live);
    const edits: ((table: Raw) => void)[] = [
      (t) => void ((find(t, 1).sheet as Raw).notes = 'blessée'),
      (t) => void ((t.walls as Raw[])[0].x2 = 8),
      () => undefined,
      (t) => void ((find(t, 1).sheet as Raw).notes = 'soignée'),
    ];
    for (const edit of edits) {
      const current = copyTexts(published);
      const touched = emptyTouched();
      edit(live);
      noteChange(current, publicState(live), { whole: true }, touched);
      const text = deltaText(published, current, touched);
      if (text !== null) applyDelta(player, readDelta(text)!, () => undefined);
      expect(player).toEqual(playerCopy(live));
      published = current;
    }
  });

  it('resends a token a peer changed even when the projection already held it', () => {
    const table = gmTable();
    const published = projectionTexts(publicState(table));
    const current = copyTexts(published);
    const touched = emptyTouched();
    noteChange(current, publicState(table), { tokens: [1] }, touched);
    expect(deltaText(published, current, touched)).toBeNull();
    touched.forced.add(1);
    expect(deltaText(published, current, touched)).toContain('"t":[{"id":1');
  });
});

describe('readDelta', () => {
  it.each([
    ['no text', 12],
    ['text that is not JSON', '{oops'],
    ['no scene', '{"t":[]}'],
  ])('holds nothing for %s', (_case, text) => {
    expect(readDelta(text)).toBeNull();
  });

  it('repairs tokens and keys and never replaces the scene or the token list by key', () => {
    const delta = readDelta(JSON.stringify({
      sc: 'sc1',
      t: [{ id: 1, x: 'far' }, { name: 'sans id' }],
      rm: [2, 'x'],
      o: [[1, 0], [2, -1], 'x'],
      k: { round: 'two', walls: [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }, { id: 'w2' }], scene: 'sc9', tokens: [], partyScene: 'sc9' },
    }))!;
    expect(delta.t).toEqual([expect.objectContaining({ id: 1, x: 0, name: 'Inconnu' })]);
    expect([delta.rm, delta.o, delta.ids]).toEqual([[2], [[1, 0]], null]);
    expect(delta.k).toEqual({ round: 0, walls: [{ id: 'w1', x1: 0, y1: 0, x2: 1, y2: 1 }] });
  });
});

describe('changeOfDelta', () => {
  it.each([
    ['a moved token that sees', { t: [{ id: 1, vision: 12 }] }, { tokens: [1], fog: true }],
    ['a removed character', { rm: [7] }, { tokens: [7], fog: true }],
    ['a moved token that does not see', { t: [{ id: 4 }] }, { tokens: [4] }],
    ['walls and the round', { k: { walls: [], round: 2 } }, { geometry: true, order: true }],
    ['a new drawing order', { ids: [4, 1] }, { tokens: 'all', fog: true }],
    ['an option', { k: { grid: false } }, { settings: true }],
  ])('tells the views of %s', (_case, fields, expected) => {
    const delta = { sc: 'sc1', t: [], rm: [], o: [], ids: null, k: {}, ...fields } as Parameters<typeof changeOfDelta>[0];
    expect(changeOfDelta(delta, [{ id: 1, vision: 12 }, { id: 4 }, { id: 7, pj: true }])).toEqual(expected);
  });
});
