// Every way a whole table comes in repairs it the same way, and undo never changes a save's size.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { install as installCharacters } from '../characters/install';
import { SIDE_REFRESH_DELAY_MS } from '../characters/sideRefresh';
import { routines } from '../core/routines';
import { initialTableState, replaceTable, writableTable as state, ui } from '../core/state';
import { adoptTable } from '../core/table-adoption';
import { changeTable } from '../core/table-changes';
import { applySnapshot, redoStep, resetUndoHistory, setupUndo, undoHistory, undoStep } from '../core/undo';
import { install as installSync } from './install';
import { STATE_KEY } from './save-entry';

const DAMAGED_TABLES: [string, unknown][] = [
  ['saved before scenes, with wrong field types', {
    tokens: [{ id: 1, name: 'Aldric' }, { id: 7, name: 'Gobelin', x: '3', hp: null }, 'junk'],
    maps: 'crypt', fog: 'yes', volume: 5, weather: null, nextId: 'seven',
  }],
  ['with broken scenes and a party nowhere', {
    format: 1,
    tokens: [{ id: 2, name: 'Sélène', conds: 'prone' }],
    scenes: [null, { id: 's2', name: 4, pjPos: [], tokens: 'none' }, { name: 'sans id' }],
    scene: 'gone', partyScene: 3,
    sound: { loops: { cave: 'loud' }, tracks: 'none' },
    marks: [{ id: 'm1', kind: 'note', x: 1, y: 2, text: 'ici' }, { kind: 'draw' }],
    order: [{ id: 2, v: '12' }, 5],
  }],
  ['of the current format that lost its scene list', {
    format: 1, tokens: [], scenes: [], scene: 's9', roster: [{ id: 40, name: 'Réserve' }, { id: 'x' }], revealed: [1, 2],
  }],
  ['carrying prototype keys', JSON.parse(
    '{"tokens":[{"id":3,"name":"X","__proto__":{"polluted":1}}],"__proto__":{"polluted":1},"solo":{"__proto__":{"polluted":1},"u1":"sc1"}}',
  )],
];

/** Each entry starts from the untouched table of a fresh page. */
function freshTable(): void {
  replaceTable(state, initialTableState());
  localStorage.clear();
  resetUndoHistory();
}

const ENTRIES: [string, (table: unknown) => void][] = [
  ['load', (table) => {
    localStorage.setItem(STATE_KEY, JSON.stringify(table));
    routines.startLocalMode();
  }],
  ['import', (table) => applySnapshot(structuredClone(table))],
  ['undo', (table) => {
    undoHistory.undo.push(JSON.stringify(table));
    undoStep();
  }],
  ['received', (table) => changeTable({ whole: true }, (open) => adoptTable(open, structuredClone(table)), { origin: 'remote' })],
];

beforeAll(() => {
  document.body.innerHTML = '<main id="app"><button id="undoBtn"></button><button id="redoBtn"></button><div id="toast" hidden></div></main>';
  setupUndo();
  installCharacters();
  installSync();
});

describe('a damaged table', () => {
  it.each(DAMAGED_TABLES)('%s is repaired identically by every entry', (_case, damaged) => {
    const results = ENTRIES.map(([entry, bring]) => {
      freshTable();
      bring(damaged);
      return [entry, structuredClone(state)] as const;
    });
    const [, loaded] = results[0];
    for (const [, table] of results.slice(1)) expect(table).toEqual(loaded);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(loaded.scenes?.some((scene) => scene.id === loaded.scene)).toBe(true);
  });
});

describe('a save', () => {
  beforeEach(() => {
    freshTable();
    ui.view.x = 12;
    routines.startLocalMode();
    resetUndoHistory();
  });

  const saved = () => localStorage.getItem(STATE_KEY) ?? '';

  it('keeps its size through undo and redo', () => {
    changeTable({ tokens: [state.tokens[0].id] }, (table) => void (table.tokens[0].x = 9));
    const before = saved();
    undoHistory.t = 0;
    changeTable({ order: true }, (table) => void (table.round = 3));
    const after = saved();
    undoStep();
    expect(saved()).toBe(before);
    redoStep();
    expect(saved()).toBe(after);
    undoStep();
    undoStep();
    redoStep();
    expect(saved()).toBe(before);
  });

  it('holds the displayed scene’s fields once, at the top level', () => {
    changeTable({});
    const stored = JSON.parse(saved());
    expect(stored.scenes[0]).toEqual({ id: 'sc1', name: 'La Crypte des Gobelins', pjPos: {}, view: { x: 12, y: 0, s: 1 } });
  });
});

// A received table redraws the side column a moment later: that redraw runs before the page goes.
afterAll(() => new Promise((resolve) => setTimeout(resolve, SIDE_REFRESH_DELAY_MS * 2)));
