import { readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it } from 'vitest';
import type { CharacterSheet, Token } from '../model/token';
import { initialTableState, replaceTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { SRD_DATA, foldSearchText } from './srdData';
import { compendiumView } from './compendiumTabs';
import { compendiumListHtml, matchingRecords } from './compendiumView';
import { addSrdToSheet, armourClass, compendiumTarget, equipSrdArmour } from './srdToSheet';
import type { SrdItem, SrdSpell } from './srdTypes';

SRD_DATA.sorts = JSON.parse(readFileSync('web/public/srd/sorts.json', 'utf8')) as SrdSpell[];
SRD_DATA.objets = JSON.parse(readFileSync('web/public/srd/objets.json', 'utf8')) as SrdItem[];
const item = (id: string) => SRD_DATA.objets!.find((i) => i.id === id)!;

function hero(stats: Partial<Record<string, number>>, extra: Partial<CharacterSheet> = {}): Token {
  const sheet = { cls: 'Guerrier', level: 1, ac: 10, stats: { for: 10, dex: 10, con: 10, int: 10, sag: 10, cha: 10, ...stats }, attacks: [], ...extra };
  const token = { id: 1, name: 'Aria', sheet } as unknown as Token;
  state.tokens = [token];
  ui.sheetTokenId = 1;
  return token;
}
const sheetOf = (t: Token) => t.sheet as CharacterSheet;

beforeEach(() => {
  replaceTable(state, initialTableState());
  session.role = 'local';
  ui.sheetTokenId = null;
  ui.selectedTokenId = null;
  ui.quickViewTokenId = null;
  compendiumView.search.sorts = '';
  compendiumView.search.objets = '';
  compendiumView.filters = { lvl: '', cls: '', cat: '' };
});

describe('the compendium search', () => {
  it.each([
    ['sorts', 'boule de feu', 'Boule de feu'],
    ['sorts', 'BOULE DE FEU', 'Boule de feu'],
    ['sorts', 'fireball', 'Boule de feu'],
    ['objets', 'epee', 'Épée longue'],
  ] as const)('%s "%s" finds %s', (tab, text, name) => {
    compendiumView.search[tab] = text;
    expect(matchingRecords(tab).map((r) => r.n)).toContain(name);
  });

  it('finds the necromancy school without its accent', () => {
    compendiumView.search.sorts = 'necromancie';
    expect(matchingRecords('sorts')).toHaveLength(24);
  });

  it('keeps every spell of the class chip and of the level', () => {
    compendiumView.filters.cls = 'Druide';
    expect(matchingRecords('sorts')).toHaveLength(106);
    compendiumView.filters.lvl = '0';
    expect(matchingRecords('sorts').every((s) => (s as SrdSpell).lvl === 0)).toBe(true);
  });

  it('shows 60 cards and counts the rest', () => {
    const html = compendiumListHtml('sorts');
    expect(html.match(/class="ccard"/g)).toHaveLength(60);
    expect(html).toContain('… et 259 autres : précise ta recherche.');
    compendiumView.search.sorts = 'zzz';
    expect(compendiumListHtml('sorts')).toContain('Rien ne correspond.');
  });

  it('folds case and accents', () => {
    expect(foldSearchText('Épée À DEUX mains')).toBe('epee a deux mains');
    expect(foldSearchText(undefined)).toBe('');
  });
});

describe('adding to a sheet', () => {
  it('adds "Soins" as an ability and a healing attack on the spell ability', () => {
    const t = hero({}, { spellStat: 'sag' });
    addSrdToSheet('sp-cure-wounds');
    expect(sheetOf(t).abil?.[0]).toMatchObject({ name: 'Soins', kind: 'sort', lvl: 1, srd: 'sp-cure-wounds' });
    expect(sheetOf(t).attacks[0]).toMatchObject({ name: 'Soins', stat: 'sag', dmg: '1d8', type: 'soins', nomod: false, noatk: true });
  });

  it('adds "Boule de feu" with its save, area and range', () => {
    const t = hero({});
    addSrdToSheet('sp-fireball');
    expect(sheetOf(t).attacks[0]).toMatchObject({
      stat: 'int', dmg: '8d6', nomod: true, save: 'dex',
      desc: 'Sauvegarde de Dextérité (moitié des dégâts en cas de réussite) · Zone : sphère de 6 m · Portée : 45 mètres',
    });
  });

  it.each([
    ['it-rapier', { dex: 16, for: 10 }, 'dex'],
    ['it-rapier', { dex: 10, for: 16 }, 'for'],
    ['it-longbow', { dex: 8, for: 18 }, 'dex'],
  ])('%s with %j strikes on %s', (id, stats, stat) => {
    const t = hero(stats);
    addSrdToSheet(id);
    expect(sheetOf(t).attacks[0].stat).toBe(stat);
  });

  it('adds a dagger twice as one line of two and two attacks', () => {
    const t = hero({});
    addSrdToSheet('it-dagger');
    addSrdToSheet('it-dagger');
    expect(sheetOf(t).items).toEqual([expect.objectContaining({ name: 'Dague', qty: 2 })]);
    expect(sheetOf(t).attacks.map((a) => a.name)).toEqual(['Dague', 'Dague']);
  });

  it('adds nothing without a target; a player only reaches his own tokens', () => {
    addSrdToSheet('it-dagger');
    const t = hero({});
    session.role = 'player';
    session.currentUser = { id: 'u1', email: '', name: 'Bo' };
    expect(compendiumTarget()).toBeNull();
    t.owner = 'u1';
    ui.sheetTokenId = null;
    expect(compendiumTarget()).toBe(t);
  });
});

describe('equipping armour', () => {
  it.each([
    ['it-breastplate', 18, 16],
    ['it-studded-leather-armor', 18, 16],
    ['it-plate-armor', 18, 18],
    ['it-plate-armor', 6, 18],
  ])('%s with DEX %i gives CA %i', (id, dex, ac) => {
    const t = hero({ dex });
    equipSrdArmour(id);
    expect(sheetOf(t).ac).toBe(ac);
  });

  it('adds a shield once to the worn armour, and again after new armour', () => {
    const t = hero({ dex: 14 });
    equipSrdArmour('it-chain-mail');
    equipSrdArmour('it-shield');
    equipSrdArmour('it-shield');
    expect(sheetOf(t).ac).toBe(18);
    equipSrdArmour('it-leather-armor');
    equipSrdArmour('it-shield');
    expect(sheetOf(t).ac).toBe(15);
  });

  it('computes a shield from the current class', () => {
    expect(armourClass(item('it-shield'), { ac: 13 } as CharacterSheet, false)).toBe(15);
  });
});
