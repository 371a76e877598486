import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { changeTable } from '../core/table-changes';
import type { Mark } from '../model/board';
import { setVfxPanelOpen, vfxListHtml, bindVfxPanel } from './vfxPanel';
import { effectTool, vfxTool } from './toolState';
import { install } from './install';

const zone = (id: string, owner: string | null): Mark => ({ id, kind: 'vfx', sh: 'circle', fx: 'toile', x: 0, y: 0, ex: 64, ey: 0, owner });

beforeEach(() => {
  document.body.innerHTML = '<button id="vfxBtn"></button><div id="vfxPanel" hidden><button id="vfxClose"></button><div id="vfxBody"></div></div>';
  mergeIntoTable(state, initialTableState());
  state.marks = [zone('va', 'p1'), zone('vb', 'p2'), zone('vc', 'p1'), { id: 'm1', kind: 'circle', x: 0, y: 0, ex: 1, ey: 0 }];
  session.currentUser = { id: 'p1', email: '', name: 'Joueur' };
  vfxTool.open = false;
});

describe('zone list', () => {
  it.each([
    ['a player sees only his own zones', 'player', ['va', 'vc']],
    ['the game master sees them all', 'gm', ['va', 'vb', 'vc']],
  ] as const)('%s', (_name, role, ids) => {
    session.role = role;
    const shown = [...vfxListHtml().matchAll(/data-vdel="([^"]+)"/g)].map((m) => m[1]);
    expect(shown).toEqual(ids);
  });

  it('names a zone of an unknown effect as such, with the size it is drawn at', () => {
    session.role = 'gm';
    state.marks = [zone('va', null), { ...zone('vb', null), fx: 'lave' }];
    const lines = [...vfxListHtml().matchAll(/<span>(.*?) <small>(.*?)<\/small>/g)].map((m) => [m[1], m[2]]);
    expect(lines.map(([name]) => name)).toEqual(['Toile', 'Effet inconnu']);
    expect(lines[1][1]).toBe(lines[0][1]);
    expect(lines[1][1]).not.toMatch(/ 0 m$/);
  });

  it("a player's \"Tout retirer\" asks for his own zones only", () => {
    session.role = 'player';
    const sent: unknown[] = [];
    provideRoutine('broadcast', (event: string, payload: unknown) => void sent.push([event, payload]));
    bindVfxPanel();
    setVfxPanelOpen(true);
    document.querySelector<HTMLElement>('[data-vdelall]')!.click();
    expect(sent).toEqual([['vfxdel', { id: 'va', u: 'p1' }], ['vfxdel', { id: 'vc', u: 'p1' }]]);
    expect(state.marks.map((m) => m.id)).toEqual(['vb', 'm1']);
    setVfxPanelOpen(false);
  });

  it('opening drops a pending aim and takes the board tool; closing gives it back', () => {
    effectTool.pendingAim = { fx: 'feu', sh: 'circle', m: 6, stay: false, from: null, r: 0, name: '' };
    setVfxPanelOpen(true);
    expect([effectTool.pendingAim, ui.boardTool, document.querySelector('#vfxPanel')!.hasAttribute('hidden')]).toEqual([null, 'vfx', false]);
    setVfxPanelOpen(false);
    expect([ui.boardTool, document.querySelector('#vfxPanel')!.hasAttribute('hidden')]).toEqual(['select', true]);
  });
});

describe('the open list follows the table', () => {
  beforeAll(install);

  it('a zone received, or taken away by a table put back, shows at once', () => {
    session.role = 'gm';
    setVfxPanelOpen(true);
    const listed = () => [...document.querySelectorAll('#vfxList [data-vdel]')].map((b) => b.getAttribute('data-vdel'));
    expect(listed()).toEqual(['va', 'vb', 'vc']);
    changeTable({ marks: true }, (table) => table.marks.push(zone('vd', 'p2')), { origin: 'remote' });
    expect(listed()).toEqual(['va', 'vb', 'vc', 'vd']);
    changeTable({ whole: true }, (table) => (table.marks = [zone('va', 'p1')]));
    expect(listed()).toEqual(['va']);
    setVfxPanelOpen(false);
  });
});
