import { afterEach, describe, expect, it } from 'vitest';
import type { CharacterSheet, Token } from '../characters/types';
import type { RulesSystem } from '../model/campaign';
import { writableTable as state } from '../core/state';
import { groupRollFormula, groupRollKinds, groupRollParticipants, groupRollRow, orderGroupRows, type GroupRollRow } from './groupRolls';
import { groupRollCardHtml } from './groupRollCard';

const sheet = (fields: Partial<CharacterSheet> = {}): CharacterSheet =>
  ({
    level: 5,
    stats: { for: 8, dex: 16, con: 12, int: 10, sag: 13, cha: 10 },
    saves: {},
    skills: {},
    ...fields,
  }) as CharacterSheet;

const token = (fields: Partial<Token> = {}): Token =>
  ({ id: 1, name: 'Ayla', color: '#c0392b', x: 0, y: 0, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...fields }) as Token;

const CUSTOM: RulesSystem = {
  id: 'custom',
  die: '1d20',
  mode: 'add',
  statBonus: 'value',
  init: '1d10+AGI',
  stats: [
    { key: 'agi', label: 'Agilité', abbr: 'AGI' },
    { key: 'esp', label: 'Esprit', abbr: 'ESP' },
  ],
  skills: [{ key: 'furt', label: 'Furtivité', stat: 'agi' }],
};

afterEach(() => {
  state.system = null;
});

describe('groupRollKinds', () => {
  it('offers the D&D checks, saves, skills and initiative', () => {
    const kinds = groupRollKinds(null);
    expect(kinds.map((k) => [k.label, k.options.length])).toEqual([
      ['Tests', 6],
      ['Sauvegardes', 6],
      ['Compétences', 18],
      ['Combat', 1],
    ]);
    expect(kinds[1].options[1]).toEqual({ request: 'save:dex', label: 'Sauvegarde de Dextérité' });
  });

  it('offers the custom system its own rows, and initiative only when it has one', () => {
    expect(groupRollKinds(CUSTOM).map((k) => k.label)).toEqual(['Caractéristiques', 'Compétences', 'Combat']);
    expect(groupRollKinds(CUSTOM)[0].options[0]).toEqual({ request: 'cstat:agi', label: 'Test de Agilité' });
    expect(groupRollKinds({ ...CUSTOM, init: '' }).map((k) => k.label)).toEqual(['Caractéristiques', 'Compétences']);
  });
});

describe('groupRollFormula', () => {
  const dnd: { what: string; fields: Partial<CharacterSheet>; kind: string; arg: string; f: string | null }[] = [
    { what: 'a check', fields: {}, kind: 'check', arg: 'for', f: '1d20-1' },
    { what: 'a save without proficiency', fields: {}, kind: 'save', arg: 'dex', f: '1d20+3' },
    { what: 'a save with proficiency', fields: { saves: { dex: true } }, kind: 'save', arg: 'dex', f: '1d20+6' },
    { what: 'a skill at 0 pips', fields: {}, kind: 'skill', arg: 'discretion', f: '1d20+3' },
    { what: 'a skill at 1 pip', fields: { skills: { discretion: 1 } }, kind: 'skill', arg: 'discretion', f: '1d20+6' },
    { what: 'a skill at 2 pips', fields: { skills: { discretion: 2 } }, kind: 'skill', arg: 'discretion', f: '1d20+9' },
    { what: 'the initiative', fields: {}, kind: 'init', arg: '', f: '1d20+3' },
    { what: 'a zero bonus', fields: {}, kind: 'check', arg: 'int', f: '1d20' },
    { what: 'an unknown stat', fields: {}, kind: 'check', arg: 'xyz', f: null },
    { what: 'an unknown kind', fields: {}, kind: 'spell', arg: '', f: null },
  ];
  it.each(dnd)('D&D: $what rolls $f', ({ fields, kind, arg, f }) => {
    expect(groupRollFormula(token({ sheet: sheet(fields) }), kind, arg)?.f ?? null).toBe(f);
  });

  it('rolls a token without a sheet as a blank one, and leaves the token as it is', () => {
    const t = token({ name: 'Inconnu' });
    expect(groupRollFormula(t, 'check', 'dex')).toEqual({ f: '1d20' });
    expect(t.sheet).toBeUndefined();
  });

  const custom: { what: string; system: RulesSystem; kind: string; arg: string; spec: object | null }[] = [
    { what: 'add: a characteristic', system: CUSTOM, kind: 'cstat', arg: 'agi', spec: { f: '1d20+4' } },
    { what: 'add: a skill with its characteristic', system: CUSTOM, kind: 'cskill', arg: 'furt', spec: { f: '1d20+6' } },
    { what: 'add: the initiative with abbreviations', system: CUSTOM, kind: 'init', arg: '', spec: { f: '1d10+4' } },
    { what: 'add: no initiative formula takes the die', system: { ...CUSTOM, init: '', die: '1d12' }, kind: 'init', arg: '', spec: { f: '1d12' } },
    { what: 'under: a characteristic', system: { ...CUSTOM, mode: 'under', die: '' }, kind: 'cstat', arg: 'esp', spec: { f: '1d100', under: 55 } },
    { what: 'under: a skill', system: { ...CUSTOM, mode: 'under', die: '1d100' }, kind: 'cskill', arg: 'furt', spec: { f: '1d100', under: 2 } },
    { what: 'a characteristic not in the template', system: CUSTOM, kind: 'cstat', arg: 'zzz', spec: null },
    { what: 'a D&D request', system: CUSTOM, kind: 'check', arg: 'dex', spec: null },
  ];
  it.each(custom)('custom $what', ({ system, kind, arg, spec }) => {
    state.system = system;
    const t = token({ sheet: { kind: 'custom', stats: { agi: 4, esp: 55 }, skills: { furt: 2 } } });
    expect(groupRollFormula(t, kind, arg)).toEqual(spec);
  });
});

describe('groupRollParticipants', () => {
  const board = [
    token({ id: 1, name: 'PJ', pj: true }),
    token({ id: 2, name: 'Caché', pj: true, hidden: true }),
    token({ id: 3, name: 'À terre', pj: true, hp: 0 }),
    token({ id: 4, name: 'Mort debout', dead: true }),
    token({ id: 5, name: 'Gobelin' }),
  ];
  it.each([
    { who: 'pj', ids: [1] },
    { who: 'npc', ids: [4, 5] },
    { who: 'all', ids: [1, 4, 5] },
  ])('$who: $ids', ({ who, ids }) => {
    expect(groupRollParticipants(board, who).map((t) => t.id)).toEqual(ids);
  });
});

describe('orderGroupRows', () => {
  const row = (sid: number, total: number, ok: boolean | null = null): GroupRollRow => ({ sid, name: `t${sid}`, color: '#000', total, nat: null, detail: '', ok });

  it('puts the highest total first and keeps board order on ties', () => {
    expect(orderGroupRows([row(1, 7), row(2, 18), row(3, 12), row(4, 12)]).map((r) => r.sid)).toEqual([2, 3, 4, 1]);
  });

  it('under a threshold puts successes first, each from the lowest total', () => {
    const rows = [row(1, 40, true), row(2, 80, false), row(3, 12, true), row(4, 60, false), row(5, 12, true)];
    expect(orderGroupRows(rows).map((r) => r.sid)).toEqual([3, 5, 1, 4, 2]);
  });
});

describe('groupRollRow', () => {
  const result = { total: 41, detail: '1d100 [41]', nat: null, dice: [] };
  it('judges a roll-under test and writes its threshold', () => {
    expect(groupRollRow(token(), { f: '1d100', under: 41 }, result)).toMatchObject({ ok: true, detail: '1d100 [41] · seuil 41' });
    expect(groupRollRow(token(), { f: '1d100', under: 40 }, result).ok).toBe(false);
    expect(groupRollRow(token(), { f: '1d100' }, result)).toMatchObject({ ok: null, detail: '1d100 [41]' });
  });
});

describe('groupRollCardHtml', () => {
  const card = (rows: unknown[], extra: object = {}) => {
    document.body.innerHTML = groupRollCardHtml({ type: 'groll', t: 1, title: 'Discrétion', rows, sp: null, ...extra });
    return document.body.firstElementChild as HTMLElement;
  };

  it('draws each row in stored order with its verdict and critical classes', () => {
    const el = card([
      { sid: 1, name: 'ayla', color: '#c0392b', total: 23, nat: 20, detail: 'a', ok: null },
      { sid: 2, name: 'Bram', color: '#2980b9', total: 4, nat: 1, detail: 'b', ok: false },
    ]);
    expect(el.className).toBe('card groll');
    expect(el.querySelector('.nm')?.textContent).toBe('Jet de groupe');
    expect([...el.querySelectorAll('.grows li')].map((li) => [li.className, li.querySelector('.av')?.textContent, li.querySelector('b')?.textContent])).toEqual([
      ['crit', 'A', '23'],
      ['fumble ko', 'B', '4'],
    ]);
  });

  it('shows a private card as a secret roll', () => {
    const el = card([], { to: ['gm-id'], toNames: [] });
    expect(el.className).toBe('card groll priv');
    expect(el.querySelector('.ptag')?.textContent).toBe('Jet secret');
    expect(el.querySelectorAll('.grows li')).toHaveLength(0);
  });

  it('keeps forged rows inert', () => {
    const el = card([
      { name: '<img src=x onerror=alert(1)>', color: 'red;background:url(https://evil)', total: 'NaN', detail: '<b>x</b>' },
      { name: '', total: Infinity },
      null,
      'row',
    ]);
    const items = el.querySelectorAll('.grows li');
    expect(items).toHaveLength(2);
    expect(el.querySelector('img')).toBeNull();
    expect(items[0].querySelector('.gn')?.textContent).toBe('<img src=x onerror=alert(1)>');
    expect(items[0].querySelector<HTMLElement>('.av')?.getAttribute('style')).toBe('background:rgb(214,176,102)');
    expect(items[0].querySelector('b')?.textContent).toBe('?');
    expect(items[1].querySelector<HTMLElement>('.av')?.getAttribute('style')).toBe('background:#555');
    expect(items[1].querySelector('.av')?.textContent).toBe('?');
    expect(items[1].querySelector('b')?.textContent).toBe('?');
  });
});
