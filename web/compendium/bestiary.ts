// The bestiary: built-in, SRD and the campaign's own creatures, listed, filtered and placed as tokens.
import type { Creature } from '../model/campaign';
import type { CharacterSheet, CustomSheet, Token } from '../model/token';
import { writableCopy, type DeepReadonly } from '../model/readonly';
import { state, type TableState } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { escapeHtml, queryElement, type ReadonlyToken } from '../core/helpers';
import { shadeColor } from '../core/color';
import { showToast } from '../core/toast';
import { applyActiveLayer } from '../board/selection';
import { activeCustomSystem } from '../common/customRules';
import { statModifier } from '../common/sheetMath';
import { sheetSubtitle } from '../characters/sheets';
import { rollFormula } from '../dice/formula';
import { makeId } from '../common/assetKeys';
import { rosterOf } from '../characters/placement';
import { BUILTIN_BEASTS, DEFAULT_BEAST_COLOR } from './builtinBeasts';
import { sideTabsHtml } from '../characters/sideTabs';
import { compendiumTabsHtml } from './compendiumTabs';

/** Inclusive challenge-rating bounds of each choice of the FP filter. */
export const CR_RANGES: Readonly<Record<string, readonly [number, number]>> = {
  '': [0, 99],
  '0-1': [0, 1],
  '2-5': [2, 5],
  '6-10': [6, 10],
  '11+': [11, 99],
};

export const SIZE_LABELS: Readonly<Record<number, string>> = { 2: ' · Grande', 3: ' · Très grande' };

export const MAX_BEAST_CARDS = 80;

/** The search and filter of the bestiary, kept while the side column is drawn again. */
export const beastView = { searchText: '', fpFilter: '' };

type ListedCreature = DeepReadonly<Creature> & { custom?: boolean };

const isDndRules = () => !activeCustomSystem(state);

/** "1/8" is 0.125; a rating that is not a number counts 0. */
export function ratingValue(fp: unknown): number {
  const text = String(fp ?? '');
  const [a, b] = text.split('/').map(Number);
  const value = text.includes('/') ? a / b : a;
  return Number.isFinite(value) ? value : 0;
}

/** The SRD creatures sorted by rating, once loaded: a file of their own, fetched when the bestiary first needs them. */
let srdByRating: readonly DeepReadonly<Creature>[] | null = null;
let srdLoad: Promise<boolean> | null = null;

/** True once the creatures are in; false, with a word to the user, when their file could not be had. */
export function loadSrdBeasts(): Promise<boolean> {
  srdLoad ??= import('./srd-beasts.json')
    .then((file) => {
      const rows = file.default as unknown as Creature[];
      srdByRating = [...rows].sort((a, b) => ratingValue(a.fp) - ratingValue(b.fp) || a.name.localeCompare(b.name, 'fr'));
      return true;
    })
    .catch(() => {
      srdLoad = null;
      showToast('Compendium indisponible pour le moment');
      return false;
    });
  return srdLoad;
}

/** The creatures' load while it is on its way; null when they are in or not asked for. */
export function srdBeastsOnTheWay(): Promise<boolean> | null {
  return srdByRating ? null : srdLoad;
}

export function listBeasts(): ListedCreature[] {
  const dnd = isDndRules();
  const own = (state.customBeasts ?? [])
    .filter((c) => (dnd ? c.sheet?.kind !== 'custom' : c.sheet?.kind === 'custom'))
    .map((c) => ({ ...c, custom: true }));
  if (!dnd) return own;
  if (state.srd === false) return [...own, ...BUILTIN_BEASTS];
  if (!srdByRating) {
    void loadSrdBeasts();
    return [...own, ...BUILTIN_BEASTS];
  }
  const builtinNames = new Set(BUILTIN_BEASTS.map((c) => c.name.toLowerCase()));
  return [...own, ...BUILTIN_BEASTS, ...srdByRating.filter((c) => !builtinNames.has(c.name.toLowerCase()))];
}

function matchesSearch(creature: DeepReadonly<Creature>, text: string): boolean {
  if (!text) return true;
  return `${creature.name} ${creature.en ?? ''} ${creature.type ?? ''}`.toLowerCase().includes(text);
}

function withinRange(creature: ListedCreature, filter: string): boolean {
  if (creature.custom) return true;
  const [low, high] = CR_RANGES[filter] ?? CR_RANGES[''];
  const value = ratingValue(creature.fp);
  return value >= low && value <= high;
}

/** The creatures of the current search and FP filter, in list order. */
export function matchingBeasts(list: readonly ListedCreature[] = listBeasts()): ListedCreature[] {
  const text = beastView.searchText.trim().toLowerCase();
  return list.filter((c) => matchesSearch(c, text) && withinRange(c, beastView.fpFilter));
}

function beastCardHtml(c: ListedCreature, player: boolean): string {
  const color = c.color || DEFAULT_BEAST_COLOR;
  const avatar = `background:radial-gradient(circle at 35% 30%, ${shadeColor(color, 40)}, ${shadeColor(color, -45)})`;
  const fp = c.fp && c.fp !== '—' ? `FP ${escapeHtml(c.fp)} · ` : '';
  const ac = Number(c.ac) ? ` · CA ${Number(c.ac)}` : '';
  const meta = `${fp}${escapeHtml(c.type ?? '')}${ac} · ${Number(c.hpAvg) || 0} PV${SIZE_LABELS[Number(c.size)] ?? ''}`;
  const drag = player ? '' : ` draggable="true" data-bdrag="${escapeHtml(c.id)}"`;
  const id = escapeHtml(c.id);
  return (
    `<div class="bcard" title="Glisse sur la carte pour poser cette créature"${drag}>` +
    `<span class="bav" style="${avatar}">${escapeHtml([...c.name][0] ?? '')}</span>` +
    `<span class="bname">${escapeHtml(c.name)}${c.custom ? ' <span class="tag">Perso</span>' : ''}<small>${meta}</small></span>` +
    (c.custom ? `<button type="button" class="ghost" data-bdel="${id}" title="Retirer du bestiaire">×</button>` : '') +
    `<button type="button" class="ghost" data-beastres="${id}" title="Ajouter à la réserve sans la poser">Réserve</button>` +
    `</div>`
  );
}

export function beastListHtml(): string {
  const matches = matchingBeasts();
  const player = session.role === 'player';
  const cards = matches.slice(0, MAX_BEAST_CARDS).map((c) => beastCardHtml(c, player));
  if (matches.length > MAX_BEAST_CARDS) {
    cards.push(`<p class="muted">${matches.length - MAX_BEAST_CARDS} autres créatures : précise ta recherche ou choisis une tranche de FP.</p>`);
  }
  if (!cards.length) {
    cards.push(
      isDndRules() || beastView.searchText.trim()
        ? '<p class="muted">Aucune créature ne correspond à cette recherche.</p>'
        : '<p class="muted">Ton système n’a pas encore de créatures. Crée un PNJ, remplis sa fiche, puis « Ajouter au bestiaire » dans son suivi.</p>',
    );
  }
  return cards.join('');
}

const FP_CHOICES: readonly (readonly [string, string])[] = [
  ['', 'Tous FP'],
  ['0-1', 'FP 0 à 1'],
  ['2-5', 'FP 2 à 5'],
  ['6-10', 'FP 6 à 10'],
  ['11+', 'FP 11 et +'],
];

export function renderBestiary(): void {
  const side = queryElement('#side');
  if (!side) return;
  const dnd = isDndRules();
  const fp = dnd
    ? `<label class="bfp">Facteur de puissance <select id="beastFp">${FP_CHOICES.map(
        ([v, l]) => `<option value="${v}"${v === beastView.fpFilter ? ' selected' : ''}>${l}</option>`,
      ).join('')}</select></label>`
    : '';
  const attribution =
    dnd && state.srd !== false
      ? '<p class="hint srdcredit">Créatures du System Reference Document 5.1 de Wizards of the Coast, sous licence Creative Commons Attribution 4.0. Noms traduits ; descriptions des capacités en anglais.</p>'
      : '';
  side.innerHTML =
    `${sideTabsHtml()}<div class="scroll">${compendiumTabsHtml()}` +
    `<div class="bsearch"><label>Chercher une créature <input id="beastSearch" type="search" placeholder="Chercher : loup, dragon, mort-vivant…" value="${escapeHtml(beastView.searchText)}"></label>${fp}</div>` +
    `<label class="chk"><input type="checkbox" id="beastRand"${state.beastRand ? ' checked' : ''}> Tirer les PV aux dés plutôt que la moyenne</label>` +
    `<div id="beastList">${beastListHtml()}</div>` +
    '<p class="hint">Glisse une créature sur la carte pour la poser, avec sa fiche remplie. « Réserve » la prépare hors de la table, invisible pour les joueurs. Pour enregistrer ta propre créature, ouvre sa fiche puis « Ajouter au bestiaire » dans le suivi.</p>' +
    `${attribution}</div>`;
}

export function redrawBeastList(): void {
  const list = queryElement('#beastList');
  if (list) list.innerHTML = beastListHtml();
}

/** Loup, then Loup 2, Loup 3…: every token named like the creature, or like it and a number, counts. */
export function nextBeastName(name: string, tokens: readonly ReadonlyToken[]): string {
  const n = tokens.filter((t) => t.name === name || t.name.startsWith(`${name} `)).length;
  return n > 0 ? `${name} ${n + 1}` : name;
}

/** The hit points of a new token: the average, or a roll of the formula, never below 1. */
export function beastHitPoints(creature: DeepReadonly<Creature>, rolled: boolean): number {
  if (rolled) {
    const roll = rollFormula(String(creature.hp ?? ''));
    if (roll) return Math.max(1, roll.total);
  }
  return Number(creature.hpAvg) || 0;
}

/** A new token of the table being changed, which gives it the next id. */
export function beastToToken(table: TableState, creature: DeepReadonly<Creature>): Token {
  const hp = beastHitPoints(creature, !!table.beastRand);
  const sheet = creature.sheet ? writableCopy<CharacterSheet | CustomSheet>(creature.sheet) : undefined;
  const dex = sheet && sheet.kind !== 'custom' ? sheet.stats?.dex : undefined;
  const token: Token = {
    id: table.nextId++,
    name: nextBeastName(creature.name, [...table.tokens, ...rosterOf(table)]),
    color: creature.color || DEFAULT_BEAST_COLOR,
    x: 0,
    y: 0,
    size: Number(creature.size) || 1,
    hp,
    max: hp,
    init: dex !== undefined ? statModifier(dex) : 0,
    vision: Number(creature.vision) || 0,
    hidden: false,
    pj: false,
    conds: [],
  };
  if (sheet) token.sheet = sheet;
  return token;
}

export function placeBeast(creatureId: string, x: number, y: number, intoReserve: boolean): void {
  // Creatures come out of the game master's bestiary only; a player's page offers no placing.
  if (session.role === 'player') return;
  const creature = listBeasts().find((c) => c.id === creatureId);
  if (!creature) return;
  const made: Token[] = [];
  changeTable(intoReserve ? { tokens: 'all' } : { tokens: 'all', fog: true }, (table) => {
    const token = beastToToken(table, creature);
    if (intoReserve) rosterOf(table).push(token);
    else {
      token.x = x;
      token.y = y;
      table.tokens.push(applyActiveLayer(token));
    }
    made.push(token);
  });
  const [token] = made;
  const name = `<b>${escapeHtml(token.name)}</b>`;
  if (intoReserve) routines.showSystemLine(`${name} est prêt dans la réserve (${token.hp} PV).`);
  else routines.showSystemLine(`${name} apparaît sur la carte (${token.hp} PV${state.beastRand ? ', tirés aux dés' : ''}).`);
}

/** The name without a trailing number: saving "Loup 3" saves a "Loup". */
export function bestiaryName(name: string): string {
  return name.replace(/[\s\d]+$/, '');
}

export function addToBestiary(token: ReadonlyToken): void {
  const name = bestiaryName(token.name);
  const dnd = isDndRules();
  const sheet = token.sheet as DeepReadonly<CharacterSheet> | undefined;
  const race = String(sheet?.race ?? '');
  const creature: Creature = {
    id: makeId('cb'),
    name,
    fp: dnd ? (race.startsWith('FP ') ? race.slice(3) : String(sheet?.level ?? '')) : '—',
    type: (dnd ? String(sheet?.cls ?? '') : sheetSubtitle(token)) || 'Créature',
    ac: dnd ? Number(sheet?.ac) || 0 : 0,
    hp: String(token.max),
    hpAvg: token.max,
    size: token.size,
    vision: token.vision || 0,
    color: token.color,
    sheet: token.sheet ? writableCopy<CharacterSheet | CustomSheet>(token.sheet) : undefined,
  };
  changeTable({ notebook: true }, (table) => {
    table.customBeasts = [creature, ...(table.customBeasts ?? []).filter((c) => c.name !== name)];
  });
  routines.showSystemLine(`<b>${escapeHtml(name)}</b> est ajouté au bestiaire.`);
}

export function removeOwnBeast(id: string): void {
  changeTable({ notebook: true }, (table) => {
    table.customBeasts = (table.customBeasts ?? []).filter((c) => c.id !== id);
  });
}
