import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Creature } from '../model/campaign';
import type { Token } from '../model/token';
import { replaceTable, writableTable as state, initialTableState } from '../core/state';
import { session } from '../core/session';
import { provideRoutine, routines } from '../core/routines';
import { COMPENDIUM_FALLBACKS } from './routines';
import {
  addToBestiary, beastHitPoints, beastListHtml, beastToToken, beastView, bestiaryName, listBeasts, loadSrdBeasts, matchingBeasts, nextBeastName,
  placeBeast,
} from './bestiary';

const names = (list: { name: string }[]) => list.map((c) => c.name);
const tok = (name: string) => ({ name }) as Token;

beforeAll(() => loadSrdBeasts());

beforeEach(() => {
  replaceTable(state, initialTableState());
  state.tokens = [];
  state.roster = [];
  session.role = 'local';
  beastView.searchText = '';
  beastView.fpFilter = '';
  provideRoutine('showSystemLine', vi.fn());
});
afterEach(() => provideRoutine('showSystemLine', () => undefined));

describe('listBeasts', () => {
  it('offers the built-ins and the SRD creatures whose name no built-in has, by rating', () => {
    const list = listBeasts();
    expect(list).toHaveLength(15 + 320);
    expect(names(list).slice(0, 2)).toEqual(['Rat géant', 'Kobold']);
    expect(list.filter((c) => c.name === 'Zombie')).toHaveLength(1);
    const srd = list.slice(15).map((c) => c.fp);
    expect(srd[0]).toBe('0');
    expect(srd.at(-1)).toBe('30');
  });

  it('keeps own creatures first, beside a built-in of the same name', () => {
    state.customBeasts = [{ id: 'cb1', name: 'Loup', fp: '1', sheet: { cls: 'Bête' } } as Creature];
    const list = listBeasts();
    expect(list[0]).toMatchObject({ id: 'cb1', custom: true });
    expect(list.filter((c) => c.name === 'Loup')).toHaveLength(2);
  });

  it('offers only the built-ins when the SRD is off, and only own custom creatures under custom rules', () => {
    state.srd = false;
    expect(listBeasts()).toHaveLength(15);
    state.customBeasts = [
      { id: 'cb1', name: 'Golem', sheet: { kind: 'custom' } } as unknown as Creature,
      { id: 'cb2', name: 'Loup', sheet: { cls: 'Bête' } } as Creature,
    ];
    state.system = { id: 'custom' } as typeof state.system;
    expect(names(listBeasts())).toEqual(['Golem']);
  });
});

describe('the bestiary search', () => {
  it.each([
    ['loup', ['Loup', 'Loup sanguinaire', 'Loup arctique', 'Loup-garou (humain)', 'Loup-garou (hybride)', 'Loup-garou (loup)']],
    ['wolf', ['Lycose géante', 'Loup sanguinaire', 'Loup arctique', 'Loup-garou (humain)', 'Loup-garou (hybride)', 'Loup-garou (loup)']],
    ['elementaire', []],
  ])('"%s"', (text, expected) => {
    beastView.searchText = text;
    expect(names(matchingBeasts()).sort()).toEqual([...expected].sort());
  });

  it('keeps the ratings of the FP range, own creatures always', () => {
    state.customBeasts = [{ id: 'cb1', name: 'Mon dragon', fp: '25', sheet: { cls: 'Dragon' } } as Creature];
    beastView.fpFilter = '0-1';
    const found = matchingBeasts();
    expect(found[0].name).toBe('Mon dragon');
    expect(found.slice(1).every((c) => ['0', '1/8', '1/4', '1/2', '1'].includes(String(c.fp)))).toBe(true);
  });

  it('shows 80 cards and counts the rest; names are escaped', () => {
    state.customBeasts = [{ id: 'cb1', name: '<img src=x>', sheet: {} } as Creature];
    const html = beastListHtml();
    expect(html.match(/class="bcard"/g)).toHaveLength(80);
    expect(html).toContain(`${listBeasts().length - 80} autres créatures`);
    expect(html).toContain('&lt;img src=x&gt;');
    expect(html).not.toContain('<img');
  });

  it('gives players no drag handle', () => {
    session.role = 'player';
    expect(beastListHtml()).not.toContain('data-bdrag');
  });
});

describe('making a token of a creature', () => {
  it.each([
    [[], 'Loup'],
    [['Loup'], 'Loup 2'],
    [['Loup', 'Loup 2'], 'Loup 3'],
    [['Loup', 'Loup 7'], 'Loup 3'],
    [['Loup-garou'], 'Loup'],
  ])('with %j on the table the next is %s', (existing, expected) => {
    expect(nextBeastName('Loup', existing.map(tok))).toBe(expected);
  });

  it('rolls hit points no lower than 1, else takes the average', () => {
    const creature = { id: 'x', name: 'x', hp: '1d1-5', hpAvg: 7 } as Creature;
    expect(beastHitPoints(creature, true)).toBe(1);
    expect(beastHitPoints(creature, false)).toBe(7);
  });

  it('copies the sheet and takes the initiative from DEX', () => {
    const wolf = listBeasts().find((c) => c.id === 'loup')!;
    const token = beastToToken(state, wolf);
    expect(token).toMatchObject({ name: 'Loup', hp: 11, max: 11, init: 2, size: 1, pj: false, hidden: false });
    expect(token.sheet).not.toBe(wolf.sheet);
  });

  it('places on the board or into the reserve, never for a player', () => {
    placeBeast('loup', 3, 4, false);
    placeBeast('loup', 0, 0, true);
    expect(state.tokens.map((t) => [t.name, t.x, t.y])).toEqual([['Loup', 3, 4]]);
    expect(state.roster.map((t) => t.name)).toEqual(['Loup 2']);
    expect(routines.showSystemLine).toHaveBeenCalledWith('<b>Loup 2</b> est prêt dans la réserve (11 PV).');
    session.role = 'player';
    placeBeast('loup', 1, 1, false);
    expect(state.tokens).toHaveLength(1);
  });
});

describe('addToBestiary', () => {
  it('saves the token under its name without number, replacing an older one', () => {
    const wolf = beastToToken(state, listBeasts().find((c) => c.id === 'loup')!);
    wolf.name = 'Loup 3';
    addToBestiary(wolf);
    addToBestiary(wolf);
    expect(state.customBeasts).toHaveLength(1);
    expect(state.customBeasts[0]).toMatchObject({ name: 'Loup', fp: '1/4', type: 'Bête', ac: 13, hp: '11', hpAvg: 11 });
    expect(bestiaryName('Chef 2 3')).toBe('Chef');
  });

  it('escapes the name in the chat line', () => {
    addToBestiary({ ...beastToToken(state, listBeasts()[0]), name: '<i>x</i>' });
    expect(routines.showSystemLine).toHaveBeenLastCalledWith('<b>&lt;i&gt;x&lt;/i&gt;</b> est ajouté au bestiaire.');
  });
});

it('falls back to doing nothing before the compendium installs', () => {
  expect(COMPENDIUM_FALLBACKS.listBeasts()).toEqual([]);
});
