import { beforeEach, describe, expect, it } from 'vitest';
import type { RulesSystem } from '../model/campaign';
import type { Token } from '../characters/types';
import { writableTable as state } from '../core/state';
import { declareAllFallbacks } from '../fallbacks';
import { normalizeSheet } from '../characters/sheets';
import { chat } from '../dice/feedState';
import { rollFromCustomSheet } from './customRolls';
import { bindSystemEditorInputs, focusLastRowLabel, handleSystemEditorClick, systemEditorHtml } from './systemEditor';
import { defaultRulesSystem } from './template';

let system: RulesSystem;
let changes: boolean[];

function render(): void {
  document.querySelector('#ed')!.innerHTML = systemEditorHtml(system);
}

function field<T extends HTMLElement = HTMLInputElement>(path: string): T {
  const el = document.querySelector<T>(`#ed [data-sp="${path}"]`);
  if (!el) throw new Error(`no ${path}`);
  return el;
}

function type(path: string, value: string, kind: 'input' | 'change' = 'input'): void {
  const el = field<HTMLInputElement>(path);
  el.value = value;
  el.dispatchEvent(new Event(kind, { bubbles: true }));
}

function click(attribute: string, value: string): ReturnType<typeof handleSystemEditorClick> {
  const button = document.createElement('button');
  button.setAttribute(attribute, value);
  return handleSystemEditorClick(system, button);
}

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = '<div id="ed"></div><div id="toast" hidden></div><div id="feed"></div>';
  system = defaultRulesSystem();
  changes = [];
  render();
  const container = document.querySelector('#ed')!;
  bindSystemEditorInputs(container, () => system, (rerender) => changes.push(rerender));
});

describe('typing in the editor', () => {
  it.each([
    ['stats.1.abbr', 'ag i1', 'AGI'],
    ['stats.1.abbr', 'é', 'É'],
    ['stats.1.abbr', 'abcde', 'ABCD'],
    ['vals.0.abbr', 'c×a', 'CA'],
    ['init', '1d20 + AGI', '1d20+AGI'],
    ['die', ' 1d 100\t', '1d100'],
    ['name', ' Mon  jeu ', ' Mon  jeu '],
  ])('%s: "%s" stores "%s"', (path, typed, stored) => {
    type(path, typed);
    const [list, index, key] = path.split('.');
    const value = key ? (system as Record<string, { [k: string]: unknown }[]>)[list][Number(index)][key] : (system as Record<string, unknown>)[path];
    expect(value).toBe(stored);
    if (path.endsWith('.abbr')) expect(field(path).value).toBe(stored);
  });

  it('a number field stores a number, 0 when empty', () => {
    type('stats.0.def', '7');
    expect(system.stats![0].def).toBe(7);
    type('stats.0.def', '');
    expect(system.stats![0].def).toBe(0);
  });

  it('text acts on input; list boxes and check boxes on change; the mode on input, and asks for a re-render', () => {
    field<HTMLSelectElement>('statBonus').value = 'dnd';
    field('statBonus').dispatchEvent(new Event('input', { bubbles: true }));
    expect(system.statBonus).toBe('value');
    field('statBonus').dispatchEvent(new Event('change', { bubbles: true }));
    expect(system.statBonus).toBe('dnd');
    const box = field('attacks');
    box.click();
    expect(system.attacks).toBe(false);
    type('name', 'Autre', 'change');
    expect(system.name).toBe('Mon système');
    field<HTMLSelectElement>('mode').value = 'under';
    field('mode').dispatchEvent(new Event('change', { bubbles: true }));
    expect(system.mode).toBe('add');
    field('mode').dispatchEvent(new Event('input', { bubbles: true }));
    expect(system.mode).toBe('under');
    expect(changes).toEqual([false, false, true]);
  });

  it('the bonus choice shows only in "add" mode', () => {
    expect(document.querySelector('#ed [data-sp="statBonus"]')).not.toBeNull();
    system.mode = 'under';
    render();
    expect(document.querySelector('#ed [data-sp="statBonus"]')).toBeNull();
  });

  it('writes every value escaped', () => {
    system.name = '"><img src=x onerror=alert(1)>';
    system.stats![0].label = '<b>x</b>';
    render();
    expect(document.querySelector('#ed img, #ed b')).toBeNull();
    expect(field('name').value).toBe(system.name);
  });

  it('the sharing row shows in the settings only', () => {
    expect(document.querySelector('#ed [data-sexport]')).not.toBeNull();
    expect(systemEditorHtml(system, { share: false })).not.toContain('data-sexport');
  });
});

describe('editor buttons', () => {
  it.each([
    ['stats', { label: 'Nouvelle', abbr: '', def: 0 }],
    ['skills', { label: 'Nouvelle compétence', stat: '' }],
    ['res', { label: 'Nouvelle jauge', color: '#6a9be0', max: 5 }],
    ['fields', { label: 'Nouveau champ' }],
    ['coins', { label: 'Nouvelle monnaie' }],
    ['vals', { label: 'Nouvelle valeur', abbr: '', def: 0 }],
  ])('"+" on %s appends a row with a new key, and its label takes the focus', (list, row) => {
    const rows = () => (system as Record<string, { key: string }[]>)[list];
    const keys = rows().map((r) => r.key);
    expect(click('data-sadd', list)).toEqual({ act: 'rerender', focus: list });
    expect(rows().at(-1)).toMatchObject(row);
    expect(keys).not.toContain(rows().at(-1)!.key);
    render();
    focusLastRowLabel(document.querySelector('#ed')!, list);
    expect(document.activeElement).toBe(field(`${list}.${rows().length - 1}.label`));
  });

  it('creates the lists of values and coins when missing', () => {
    delete system.vals;
    delete system.coins;
    click('data-sadd', 'vals');
    click('data-sadd', 'coins');
    const grown = system as RulesSystem;
    expect([grown.vals?.length, grown.coins?.length]).toEqual([1, 1]);
  });

  it('never removes the main gauge', () => {
    expect(click('data-sdel', 'res:0')).toBeNull();
    expect(system.res).toHaveLength(2);
    expect(document.querySelector('#toast')!.textContent).toBe('La jauge principale ne peut pas être retirée');
    expect(click('data-sdel', 'res:1')).toEqual({ act: 'rerender' });
    expect(system.res).toHaveLength(1);
  });

  it.each(['nope:0', 'stats:9', 'stats:-1', 'stats:x', '__proto__:0'])('ignores a removal of "%s"', (target) => {
    const before = structuredClone(system);
    expect(click('data-sdel', target)).toBeNull();
    expect(system).toEqual(before);
  });

  it('removing Agilité unlinks Discrétion; the initiative keeps its text and is refused as unreadable', () => {
    expect(click('data-sdel', 'stats:1')).toEqual({ act: 'rerender' });
    expect(system.skills!.find((s) => s.key === 'disc')!.stat).toBe('');
    expect(system.skills!.find((s) => s.key === 'athl')!.stat).toBe('phy');
    expect(system.init).toBe('1d20+AGI');
    state.system = system;
    const token: Token = { id: 2, name: 'Ysolde', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 8, max: 10, init: 0, vision: 0, hidden: false };
    normalizeSheet(token);
    chat.length = 0;
    rollFromCustomSheet(token, 'init', '');
    expect(chat).toHaveLength(1);
    expect(chat[0].html).toContain('Formule incomprise');
  });
});
