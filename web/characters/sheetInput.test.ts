import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CharacterSheet, Token } from './types';
import { provideRoutine } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { declareAllFallbacks } from '../fallbacks';
import { writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { newDndSheet } from '../common/sampleSheets';
import { renderSheet, renderSheetWindow } from './sheetWindow';
import { handleSheetInput } from './sheetInput';
import { bindSheetHandlers } from './sheetClick';
import { REDUCED_VIEW_LINE } from './dndSheet';
import { followTableChange } from './sideRefresh';

const PAGE = `<section id="side"></section><div id="sheetWin"><div id="swAv"></div><div id="swName"></div><div id="sheetBody"></div></div>
<div id="sheetDock"><div id="sdAv"></div><div id="sdName"></div></div><div id="toast"></div>`;

function tok(extra: Partial<Token> = {}): Token {
  return { id: 4, name: 'Brune', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 8, max: 12, init: 0, vision: 9, hidden: false, sheet: newDndSheet(), ...extra };
}

let token: Token;
let saves: number;

function field<T extends HTMLElement = HTMLInputElement>(selector: string): T {
  const el = document.querySelector<T>(`#sheetBody ${selector}`);
  if (!el) throw new Error(`no ${selector}`);
  return el;
}

function type(selector: string, value: string, kind: 'input' | 'change' = 'input'): void {
  const el = field<HTMLInputElement>(selector);
  el.value = value;
  el.dispatchEvent(new Event(kind, { bubbles: true }));
}

function members(list: { id: string; name: string; role: string }[]): void {
  provideRoutine('chatMembers', () => list);
}

beforeEach(async () => {
  declareAllFallbacks();
  document.body.innerHTML = PAGE;
  saves = 0;
  provideRoutine('doSave', () => void saves++);
  provideRoutine('renderSide', renderSheetWindow);
  session.role = 'local';
  session.currentUser = null;
  state.system = null;
  token = tok();
  state.tokens = [token];
  state.roster = [];
  ui.sheetTokenId = token.id;
  ui.playerView = false;
  renderSheetWindow();
  // The body's markup is a module fetched when a sheet first opens; until it is in, the body says so.
  await vi.waitFor(() => expect(document.querySelector('#sheetBody > :not(.sheetwait)')).not.toBeNull());
});

bindOnce();
function bindOnce(): void {
  onTableChange(followTableChange);
  // The handlers are bound on the containers that exist at start-up; the tests keep replacing
  // them, so each test binds its own copies through a listener on the document.
  document.addEventListener('input', (e) => (e.target as Element).closest?.('#sheetBody, #side') && handleSheetInput(e));
  document.addEventListener('change', (e) => (e.target as Element).closest?.('#sheetBody, #side') && handleSheetInput(e));
}

describe('field clamps', () => {
  it.each([
    ['name', '', '?'],
    ['name', '   ', '?'],
    ['max', '0', 1],
    ['max', '', 1],
    ['thp', '-3', 0],
    ['vision', '-1.5', 0],
    ['hp', '-6', -6],
    ['sheet.ac', '', 0],
  ])('%s typed as %j is stored as %j', (path, typed, stored) => {
    type(`[data-p="${path}"]`, typed);
    expect((token as unknown as Record<string, unknown>)[path] ?? (token.sheet as CharacterSheet).ac).toEqual(stored);
    expect(saves).toBe(1);
  });

  it('an emptied name renames the header at once and keeps the field as typed', () => {
    const input = field('[data-p="name"]');
    input.focus();
    type('[data-p="name"]', '');
    expect(token.name).toBe('?');
    expect(document.querySelector('#swName')?.textContent).toBe('?');
    expect(input.value).toBe('');
    expect(document.activeElement).toBe(input);
  });

  it('typing does not rebuild the sheet but refreshes its computed slots', () => {
    const input = field('[data-p="sheet.stats.dex"]');
    type('[data-p="sheet.stats.dex"]', '18');
    expect(field('[data-p="sheet.stats.dex"]')).toBe(input);
    expect(field('[data-d="m-dex"]').textContent).toBe('+4');
    expect(token.init).toBe(4);
  });

  it('slot counts wait for the change and stay within 0 to 9', () => {
    type('[data-p="sheet.slots.3.max"]', '12');
    expect((token.sheet as CharacterSheet).slots?.['3']).toBeUndefined();
    type('[data-p="sheet.slots.3.max"]', '12', 'change');
    expect((token.sheet as CharacterSheet).slots?.['3'].max).toBe(9);
    expect(document.querySelectorAll('#sheetBody [data-slot="3"]')).toHaveLength(9);
  });

  it('the spellcasting select rebuilds the section at once', () => {
    expect(document.querySelector('#sheetBody')!.textContent).not.toContain('DD des sorts');
    const select = field<HTMLSelectElement>('[data-p="sheet.spellStat"]');
    select.value = 'int';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    expect(document.querySelector('#sheetBody')!.textContent).toContain('DD des sorts');
  });

  it('a condition duration is whole and at most 99', () => {
    token.conds = ['prone'];
    renderSheet(token);
    type('[data-cdur="prone"]', '150', 'change');
    expect(token.condT).toEqual({ prone: 99 });
  });
});

describe('owner and co-owners', () => {
  beforeEach(() => {
    session.role = 'gm';
    members([
      { id: 'gm', name: 'MJ', role: 'gm' },
      { id: 'p1', name: 'Ana', role: 'player' },
      { id: 'p2', name: 'Bo', role: 'player' },
    ]);
  });

  it('"Personne (MJ)" removes the owner and the co-owners', () => {
    Object.assign(token, { owner: 'p1', co: ['p2'] });
    renderSheet(token);
    const select = field<HTMLSelectElement>('[data-p="owner"]');
    select.value = '';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    expect('owner' in token).toBe(false);
    expect('co' in token).toBe(false);
  });

  it('the chosen owner leaves the co-owners, and an empty list goes', () => {
    Object.assign(token, { owner: 'p1', co: ['p2'] });
    renderSheet(token);
    const select = field<HTMLSelectElement>('[data-p="owner"]');
    select.value = 'p2';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    expect(token.owner).toBe('p2');
    expect('co' in token).toBe(false);
  });

  it('co-owner boxes add and remove, never the owner', () => {
    token.owner = 'p1';
    renderSheet(token);
    const box = field('[data-coown="p2"]');
    box.checked = true;
    box.dispatchEvent(new Event('change', { bubbles: true }));
    expect(token.co).toEqual(['p2']);
    box.checked = false;
    box.dispatchEvent(new Event('change', { bubbles: true }));
    expect('co' in token).toBe(false);
  });
});

describe('sheet markup', () => {
  it('shows a save action with its DC: 8 + 2 + 3 at level 1 with 16', () => {
    const sheet = token.sheet as CharacterSheet;
    sheet.level = 1;
    sheet.stats.sag = 16;
    sheet.attacks = [{ name: 'Parole sacrée', stat: 'sag', hit: 0, dmg: '1d8', dbonus: 0, type: 'radiant', noatk: true }];
    renderSheet(token);
    expect(field('[data-d="atk0"]').textContent).toBe('DD 13');
  });

  it('a player sees only the portrait, name, kind and conditions of a token he does not own', () => {
    session.role = 'player';
    session.currentUser = { id: 'p1', email: '', name: 'Ana' };
    Object.assign(token, { owner: 'p2', pj: true, conds: ['prone'], name: '<b>Bo</b>' });
    renderSheet(token);
    const body = document.querySelector('#sheetBody')!;
    expect(body.textContent).toContain(REDUCED_VIEW_LINE);
    expect(body.textContent).toContain('Personnage joueur');
    expect(body.innerHTML).toContain('&lt;b&gt;Bo&lt;/b&gt;');
    expect(body.querySelectorAll('input, select, textarea, [data-roll]')).toHaveLength(0);
  });

  it('keeps a portrait that could reach outside out of the style', () => {
    token.imgSrc = 'javascript:alert(1)';
    token.img = 'http://elsewhere.example/x.png';
    renderSheet(token);
    expect(document.querySelector('#sheetBody .hero')?.getAttribute('style')).toContain('radial-gradient');
  });

  it('a rebuild replaces only the parts whose markup changed', () => {
    const notes = field('[data-p="sheet.notes"]');
    const stats = field('details[data-sec="carac"]');
    const hp = field('[data-p="hp"]');
    token.hp = 2;
    (token.sheet as CharacterSheet).stats.for = 18;
    renderSheet(token);
    expect(field('[data-p="sheet.notes"]')).toBe(notes);
    expect(field('details[data-sec="carac"]')).not.toBe(stats);
    expect(field('[data-p="hp"]')).not.toBe(hp);
    expect(field('[data-p="hp"]').value).toBe('2');
    expect(field('[data-d="m-for"]').textContent).toBe('+4');
    expect(document.querySelectorAll('#sheetBody .sright > details.sec')).toHaveLength(8);
  });

  it('the sections go to the right column, the rest to the left', () => {
    const body = document.querySelector('#sheetBody')!;
    expect(body.querySelectorAll('.sright > details.sec')).toHaveLength(8);
    expect(body.querySelector('.sleft details')).toBeNull();
    expect(body.classList.contains('solo')).toBe(false);
  });
});

describe('clicks', () => {
  beforeEach(() => {
    document.body.innerHTML = PAGE;
    bindSheetHandlers();
    renderSheetWindow();
  });

  it('a skill pip goes 0 → 1 → 2 → 0 without a rebuild', () => {
    const pip = field('[data-skp="arcanes"]');
    for (const [value, bonus] of [
      [1, '+2'],
      [2, '+4'],
      [0, '+0'],
    ] as const) {
      pip.click();
      expect((token.sheet as CharacterSheet).skills.arcanes).toBe(value);
      expect(pip.className).toBe(`pip p${value}`);
      expect(field('[data-d="sk-arcanes"]').textContent).toBe(bonus);
    }
    expect(field('[data-skp="arcanes"]')).toBe(pip);
  });

  it('adds an attack with its editor open and removes it', () => {
    const before = (token.sheet as CharacterSheet).attacks.length;
    field('#addAtk').click();
    const sheet = token.sheet as CharacterSheet;
    expect(sheet.attacks).toHaveLength(before + 1);
    expect(document.querySelector(`#sheetBody [data-p="sheet.attacks.${before}.name"]`)).not.toBeNull();
    field(`[data-del="${before}"]`).click();
    expect(sheet.attacks).toHaveLength(before);
  });

  it('the condition picker opens, adds and closes', () => {
    field('#condAdd').click();
    expect(document.querySelectorAll('#sheetBody .cpick [data-cond]')).toHaveLength(15);
    field('.cpick [data-cond="charmed"]').click();
    expect(token.conds).toEqual(['charmed']);
    field('#condAdd').click();
    expect(document.querySelector('#sheetBody .cpick')).toBeNull();
  });
});
