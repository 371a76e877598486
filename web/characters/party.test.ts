import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { findFreeSpot } from '../compendium/freeSpot';
import { applyDamageOrHealing, dropCell, newToken } from './sheetController';
import { placeForPlayer, placeFromRoster, stowToken } from './placement';
import { cleanFolderName, createFolder, deleteFolder, matchesRosterSearch, renameFolder, rosterView, setRosterSearch } from './folders';
import { groupTabHtml, NPC_COLOR, PC_COLOR, renderGroupTab, tokenCardHtml } from './partyPanel';
import { bindSideColumn } from './sideColumn';
import { guardInnerHtml } from '../core/markup-guard';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

let lines: string[];
let sent: [string, unknown][];

beforeEach(() => {
  declareAllFallbacks();
  provideRoutine('findFreeSpot', (x, y, size) => findFreeSpot(x, y, size));
  document.body.innerHTML = '<canvas id="cv"></canvas><div id="toast" hidden></div><input id="dmgVal">';
  mergeIntoTable(state, initialTableState());
  state.tokens = [];
  state.roster = [];
  state.folders = [];
  state.nextId = 10;
  delete state.rosterCopy;
  session.role = 'gm';
  session.spectator = false;
  session.currentUser = { id: 'gm', email: '', name: 'MJ' };
  ui.view = { x: 0, y: 0, s: 1 };
  ui.sheetTokenId = null;
  rosterView.search = '';
  rosterView.renamingFolderId = null;
  lines = [];
  sent = [];
  provideRoutine('showSystemLine', (html) => void lines.push(html));
  provideRoutine('broadcast', (event, payload) => void sent.push([event, payload]));
});

describe('a new token', () => {
  it.each([
    ['an empty name is "Inconnu"', '  ', '#7d2018', false, { name: 'Inconnu', color: '#7d2018' }],
    ['a player character in the default colour turns blue', 'Mira', '#7d2018', true, { name: 'Mira', color: '#2f5aa8', pj: true }],
    ['a player character keeps another colour', 'Mira', '#3f6b4f', true, { name: 'Mira', color: '#3f6b4f', pj: true }],
    ['a name is cut to 24 characters', 'x'.repeat(30), '#7d2018', false, { name: 'x'.repeat(24) }],
    ['a colour that is not one falls back to the default', 'A', 'red;x', false, { color: '#7d2018' }],
  ])('%s', (_label, name, color, pj, expected) => {
    const token = newToken(state, name, color, pj, [3, 4]);
    expect(token).toMatchObject({ ...expected, id: 10, x: 3, y: 4, hp: 10, max: 10, size: 1, hidden: false });
    expect(token.sheet).toBeTruthy();
    expect(state.nextId).toBe(11);
  });

  it.each([
    [20, 20],
    [0, 10],
    ['x', 10],
    [undefined, 10],
  ])('under custom rules whose first gauge has max %s, starts with %s hit points', (max, hp) => {
    state.system = { id: 'custom', res: [{ key: 'pv', max: max as number }] };
    expect(newToken(state, 'A', '#7d2018', false, [0, 0])).toMatchObject({ hp, max: hp });
  });
});

describe('damage and healing typed in the tracking section', () => {
  function hit(token: Token, typed: string, sign: number): string | undefined {
    state.tokens = [token];
    ui.sheetTokenId = token.id;
    document.querySelector<HTMLInputElement>('#dmgVal')!.value = typed;
    applyDamageOrHealing(sign);
    return lines.pop();
  }

  it.each([
    ['7 on 3 temporary and 5: 0 and 1', { hp: 5, thp: 3, max: 8 }, '7', -1, { hp: 1, thp: 0 }, '<strong>T1</strong> subit <b>7</b> dégâts (3 absorbés par ses PV temporaires) (1/8).'],
    ['10 on 4: −6, and it collapses', { hp: 4, max: 8 }, '10', -1, { hp: -6 }, '<strong>T1</strong> subit <b>10</b> dégâts (-6/8). Il s’effondre.'],
    ['healing 10 on 4/8 stops at 8', { hp: 4, max: 8 }, '10', 1, { hp: 8 }, '<strong>T1</strong> regagne <b>10</b> PV (8/8).'],
    ['−5 typed counts 5', { hp: 4, max: 8 }, '-5', 1, { hp: 8 }, '<strong>T1</strong> regagne <b>5</b> PV (8/8).'],
    ['damage above the maximum is not pulled down to it', { hp: 12, max: 8 }, '2', -1, { hp: 10 }, '<strong>T1</strong> subit <b>2</b> dégâts (10/8).'],
    ['healing above the maximum keeps the hit points', { hp: 12, max: 8 }, '3', 1, { hp: 12 }, '<strong>T1</strong> regagne <b>3</b> PV (12/8).'],
  ])('%s', (_label, start, typed, sign, after, line) => {
    const token = tok(1, start);
    expect(hit(token, typed, sign)).toBe(line);
    expect(token).toMatchObject(after);
    expect(document.querySelector<HTMLInputElement>('#dmgVal')!.value).toBe('');
  });

  it.each([['', 0], ['abc', 0], ['Infinity', 0]])('"%s" changes nothing', (typed) => {
    const token = tok(1, { hp: 4 });
    expect(hit(token, typed, -1)).toBeUndefined();
    expect(token.hp).toBe(4);
  });

  it('escapes the name', () => {
    expect(hit(tok(1, { name: '<img src=x>' }), '1', -1)).toContain('<strong>&lt;img src=x&gt;</strong>');
  });
});

describe('the drop cell', () => {
  it.each([
    ['a size 2 token centred on (200, 200) on the grid', { x: 200, y: 200 }, 2, true, [2, 2]],
    ['a size 1 token off the grid, in hundredths', { x: 100, y: 50 }, 1, false, [1.06, 0.28]],
  ] as const)('%s', (_label, point, size, grid, cell) => {
    expect(dropCell(point, size, grid)).toEqual(cell);
  });
});

describe('placing from the reserve', () => {
  it('with copies on, places two numbered copies and keeps the original', () => {
    state.roster = [tok(1, { name: 'Loup', pj: true })];
    state.rosterCopy = true;
    placeFromRoster(1, 2, 2);
    placeFromRoster(1, 5, 5);
    expect(state.tokens.map((t) => [t.name, t.x, t.y, t.pj])).toEqual([
      ['Loup 2', 2, 2, false],
      ['Loup 3', 5, 5, false],
    ]);
    expect(state.roster.map((t) => t.id)).toEqual([1]);
    expect(lines).toEqual(['<strong>Loup 2</strong> est posé sur la table.', '<strong>Loup 3</strong> est posé sur la table.']);
  });

  it('without a position, goes to a free cell near the view centre', () => {
    state.tokens = [tok(2, { x: 0, y: 0 })];
    state.roster = [tok(1)];
    placeFromRoster(1);
    expect(state.tokens[1]).toMatchObject({ id: 1, x: -1, y: -1 });
    expect(state.roster).toEqual([]);
  });

  it('for a player never copies and keeps the token’s own layer', () => {
    state.roster = [tok(1, { owner: 'u2', layer: 'decor' })];
    state.rosterCopy = true;
    placeForPlayer('u2', '1', '4', '6');
    expect(state.tokens).toHaveLength(1);
    expect(state.tokens[0]).toMatchObject({ id: 1, x: 4, y: 6, layer: 'decor' });
    expect(state.roster).toEqual([]);
  });

  it.each([
    ['a token of another player', 'u3', 1, 4, 6],
    ['a cell that is not a number', 'u2', 1, 'x', 6],
    ['an infinite cell', 'u2', 1, Infinity, 6],
    ['a token not in the reserve', 'u2', 9, 4, 6],
    ['a sender that is not a user id', 42, 1, 4, 6],
  ])('for a player ignores %s', (_label, user, id, x, y) => {
    state.roster = [tok(1, { owner: 'u2' })];
    placeForPlayer(user, id, x, y);
    expect(state.tokens).toEqual([]);
    expect(state.roster).toHaveLength(1);
  });

  it('for a player in a scene the game master does not show, goes into that scene and says so', () => {
    const other = { id: 's2', name: 'La <forêt>', tokens: [] as Token[] };
    state.scene = 's1';
    state.scenes = [{ id: 's1', name: 'Crypte', tokens: state.tokens } as never, other as never];
    state.solo = { u2: 's2' };
    state.roster = [tok(1, { owner: 'u2', name: 'Mira' })];
    placeForPlayer('u2', 1, 3, 3);
    expect(other.tokens.map((t) => [t.id, t.x, t.y])).toEqual([[1, 3, 3]]);
    expect(state.tokens).toEqual([]);
    expect(lines).toEqual(['<strong>Mira</strong> est posé par son joueur dans « La &lt;forêt&gt; ».']);
  });

  it('a player asks instead of placing, only for his own token, at a free cell', () => {
    session.role = 'player';
    session.currentUser = { id: 'u2', email: '', name: 'Lou' };
    provideRoutine('chatMembers', () => [{ id: 'u2', name: 'Lou', role: 'player' }]);
    state.roster = [tok(1, { owner: 'u2' }), tok(2, { owner: 'u3' })];
    placeFromRoster(1, 4, 4);
    placeFromRoster(2, 4, 4);
    expect(sent).toEqual([['place', { u: 'u2', id: 1, x: 4, y: 4 }]]);
    expect(state.tokens).toEqual([]);
  });

  it('stowing a token of the reserve does nothing', () => {
    state.roster = [tok(1)];
    stowToken(state.roster[0]);
    expect(state.roster).toHaveLength(1);
    expect(lines).toEqual([]);
  });
});

describe('folders of the reserve', () => {
  it.each([
    ['', 'Dossier'],
    ['   ', 'Dossier'],
    ['  Crypte  ', 'Crypte'],
    ['y'.repeat(50), 'y'.repeat(40)],
  ])('a name typed "%s" becomes "%s"', (typed, name) => expect(cleanFolderName(typed)).toBe(name));

  it('renames once, and a deleted folder leaves its characters loose in the reserve', () => {
    const folder = createFolder();
    expect(folder.name).toBe('Nouveau dossier');
    renameFolder(folder.id, 'Crypte');
    renameFolder(folder.id, 'Again');
    expect(state.folders![0].name).toBe('Crypte');
    state.roster = [tok(1, { folder: folder.id })];
    deleteFolder(folder.id);
    expect(state.folders).toEqual([]);
    expect(state.roster[0].folder).toBeUndefined();
  });

  it('searches names and sheet subtitles; the search field shows above six tokens; a folder without a match is left out', () => {
    const fighter = tok(1, { name: 'Brok' });
    fighter.sheet = { cls: 'Guerrier', level: 2, race: 'Nain' } as never;
    const folder = createFolder();
    rosterView.renamingFolderId = null;
    state.roster = [fighter, ...[2, 3, 4, 5, 6, 7].map((id) => tok(id, { folder: folder.id }))];
    expect(groupTabHtml()).toContain('id="resSearch"');
    setRosterSearch('  GUERRIER ');
    expect(matchesRosterSearch(fighter)).toBe(true);
    expect(matchesRosterSearch(state.roster[1])).toBe(false);
    const html = groupTabHtml();
    expect(html).not.toContain('class="rfold"');
    expect(html).toContain('data-pick="1"');
  });
});

describe('the creation row', () => {
  const field = <T extends HTMLElement>(selector: string) => document.querySelector<T>(selector)!;
  const choose = (kind: string) => {
    field<HTMLSelectElement>('#newKind').value = kind;
    field('#newKind').dispatchEvent(new Event('change', { bubbles: true }));
  };

  beforeEach(() => {
    document.body.insertAdjacentHTML('beforeend', '<div id="side"></div>');
    provideRoutine('renderSide', renderGroupTab);
    bindSideColumn();
    ui.sideTab = 'group';
    renderGroupTab();
  });

  it('empties the name once created, so that a second click makes no twin', () => {
    field<HTMLInputElement>('#newName').value = 'Garde';
    field('#addRes').click();
    field('#addRes').click();
    expect(state.roster.map((t) => t.name)).toEqual(['Garde', 'Inconnu']);
    expect(field<HTMLInputElement>('#newName').value).toBe('');
  });

  it('shows the colour the new character gets, and keeps one the user picked', () => {
    choose('pj');
    expect(field<HTMLInputElement>('#newColor').value).toBe(PC_COLOR);
    field('#addRes').click();
    expect(state.roster.at(-1)!.color).toBe(field<HTMLInputElement>('#newColor').value);
    choose('pnj');
    expect(field<HTMLInputElement>('#newColor').value).toBe(NPC_COLOR);
    field<HTMLInputElement>('#newColor').value = '#3f6b4f';
    choose('pj');
    expect(field<HTMLInputElement>('#newColor').value).toBe('#3f6b4f');
  });
});

describe('cards', () => {
  it.each([
    ['below 0', -3, '0 / 7'],
    ['at 0', 0, '0 / 7'],
    ['wounded', 4, '4 / 7'],
  ])('read the hit points %s as none at the least', (_case, hp, text) => {
    expect(tokenCardHtml(tok(1, { hp, max: 7, pj: false }), false)).toContain(`<span class="thp">${text}</span>`);
  });

  it('escape names and keep portraits out of the style unless safe', () => {
    const html = tokenCardHtml(tok(1, { name: '"><script>', img: 'javascript:alert(1)' }), true);
    expect(html).not.toContain('<script>');
    expect(html).not.toContain('javascript:');
    expect(html).toContain('data-drag="1"');
  });

  it('a player’s own reserve card offers "Poser sur la carte"; another’s cannot be dragged', () => {
    session.role = 'player';
    session.currentUser = { id: 'u2', email: '', name: 'Lou' };
    expect(tokenCardHtml(tok(1, { owner: 'u2' }), true)).toContain('data-place="1"');
    expect(tokenCardHtml(tok(2, { owner: 'u3' }), true)).not.toContain('draggable');
  });
});

describe('the Groupe tab drawn again', () => {
  const nextTask = () => new Promise((done) => setTimeout(done, 0));
  const cards = () => Array.from(document.querySelectorAll<HTMLElement>('#side .tcard'));

  beforeEach(() => {
    document.body.insertAdjacentHTML('beforeend', '<section id="side"></section>');
    guardInnerHtml(document.getElementById('side'));
    state.folders = [{ id: 'f1', name: 'Crypte' }];
    state.tokens = [tok(1), tok(2)];
    state.roster = [tok(3, { folder: 'f1' }), tok(4)];
    renderGroupTab();
  });

  it.each([
    ['a token’s hit points replace its card only', () => void (state.tokens[1].hp = 2), [false, true, false, false]],
    ['a reserve token renamed replaces its card only', () => void (state.roster[0].name = 'Ombre'), [false, false, true, false]],
    ['nothing changed keeps every card', () => undefined, [false, false, false, false]],
    ['a new token rebuilds all', () => void state.tokens.push(tok(5)), [true, true, true, true, true]],
    ['a renamed folder rebuilds all', () => void (state.folders![0].name = 'Tombe'), [true, true, true, true]],
    [
      'a change made by someone else rebuilds all',
      () => document.querySelector('#side details')!.removeAttribute('open'),
      [true, true, true, true],
    ],
  ])('%s', async (_label, change, replaced) => {
    await nextTask();
    const before = cards();
    change();
    renderGroupTab();
    const after = cards();
    expect(after.map((card, i) => card !== before[i])).toEqual(replaced);
    const fresh = document.createElement('section');
    fresh.innerHTML = groupTabHtml();
    expect(document.getElementById('side')!.innerHTML).toBe(fresh.innerHTML);
  });
});

describe('the Groupe tab of a player under the fog', () => {
  it.each([
    ['a player', false, 'u1'],
    ['a spectator', true, 'spectateur'],
  ] as const)('lists for %s only the tokens his board shows, and counts only those', (_case, spectator, userId) => {
    session.role = 'player';
    session.spectator = spectator;
    session.currentUser = { id: userId, email: '', name: 'Léa' };
    state.fog = true;
    state.tokens = [
      tok(1, { name: 'Mira', pj: true, owner: 'u1', vision: 9, x: -8 }),
      tok(2, { name: 'Gobelin', x: -5 }),
      tok(3, { name: 'Ogre', x: 8, hp: 7, max: 7 }),
    ];
    const html = groupTabHtml();
    expect(html).toContain('Gobelin');
    expect(html).not.toContain('Ogre');
    expect(html).toContain('2 jetons');
  });
});
