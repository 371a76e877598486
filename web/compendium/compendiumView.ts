// The compendium tab: the bestiary for the game master, else the searchable SRD spells and items.
import { escapeHtml, queryElement } from '../core/helpers';
import { state, ui } from '../core/state';
import { activeCustomSystem } from '../common/customRules';
import { redrawBeastList, renderBestiary, srdBeastsOnTheWay } from './bestiary';
import { compendiumTabsHtml, compendiumView, currentCompendiumTab } from './compendiumTabs';
import { foldSearchText, SRD_DATA, srdFileOnTheWay, type SrdFileKey } from './srdData';
import { whenLoaded } from './lateData';
import { srdCardHtml } from './srdCards';
import { compendiumTarget } from './srdToSheet';
import { sideTabsHtml } from '../characters/sideTabs';
import type { SrdItem, SrdRecord, SrdSpell } from './srdTypes';

export const SPELL_CLASSES = ['Barde', 'Clerc', 'Druide', 'Ensorceleur', 'Magicien', 'Occultiste', 'Paladin', 'Rôdeur'] as const;

export const ITEM_CATEGORIES: readonly (readonly [value: string, label: string])[] = [
  ['', 'Toutes catégories'],
  ['Arme', 'Armes'],
  ['Armure', 'Armures'],
  ["Équipement d'aventurier", 'Équipement'],
  ['Outils', 'Outils'],
  ['Montures et véhicules', 'Montures et véhicules'],
  ['Objet magique', 'Objets magiques (VO)'],
];

export const MAX_COMPENDIUM_CARDS = 60;

/** Each record's folded search text, computed once per record. */
const foldedText = new WeakMap<SrdRecord, string>();

function searchTextOf(record: SrdRecord): string {
  let text = foldedText.get(record);
  if (text === undefined) {
    const group = 'sch' in record ? record.sch : (record as SrdItem).sub;
    text = foldSearchText(`${record.n} ${record.en ?? ''} ${group ?? ''}`);
    foldedText.set(record, text);
  }
  return text;
}

/** The records of the sub-tab that match its search text and filters, in file order. */
export function matchingRecords(key: SrdFileKey): SrdRecord[] {
  const records: readonly SrdRecord[] = SRD_DATA[key] ?? [];
  const search = foldSearchText(compendiumView.search[key]);
  const { lvl, cls, cat } = compendiumView.filters;
  return records.filter((r) => {
    if (search && !searchTextOf(r).includes(search)) return false;
    if (key === 'sorts') {
      const s = r as SrdSpell;
      return (!lvl || String(s.lvl) === lvl) && (!cls || s.cls.includes(cls));
    }
    return !cat || (r as SrdItem).cat === cat;
  });
}

export function compendiumListHtml(key: SrdFileKey): string {
  if (!SRD_DATA[key]) return '<p class="muted">Chargement du compendium…</p>';
  const matches = matchingRecords(key);
  if (!matches.length) return '<p class="muted">Rien ne correspond.</p>';
  const dnd = !activeCustomSystem(state);
  const cards = matches.slice(0, MAX_COMPENDIUM_CARDS).map((r) => srdCardHtml(r, r.id === compendiumView.openCard, dnd));
  const rest = matches.length - MAX_COMPENDIUM_CARDS;
  if (rest > 0) cards.push(`<p class="muted">… et ${rest} autre${rest > 1 ? 's' : ''} : précise ta recherche.</p>`);
  return cards.join('');
}

function filtersHtml(key: SrdFileKey): string {
  const { lvl, cls, cat } = compendiumView.filters;
  if (key === 'objets') {
    const options = ITEM_CATEGORIES.map(([v, l]) => `<option value="${escapeHtml(v)}"${v === cat ? ' selected' : ''}>${l}</option>`);
    return `<select id="compCat" aria-label="Catégorie">${options.join('')}</select>`;
  }
  const levels = [['', 'Tous niveaux'], ['0', 'Tours de magie'], ...Array.from({ length: 9 }, (_, i) => [String(i + 1), `Niveau ${i + 1}`])];
  const select = `<select id="compLvl" aria-label="Niveau">${levels.map(([v, l]) => `<option value="${v}"${v === lvl ? ' selected' : ''}>${l}</option>`).join('')}</select>`;
  const chips = [['', 'Toutes classes'], ...SPELL_CLASSES.map((c) => [c, c])]
    .map(([v, l]) => `<button type="button" class="chip" data-ccls="${escapeHtml(v)}" aria-pressed="${v === cls}">${escapeHtml(l)}</button>`)
    .join('');
  return `${select}<div class="compcls">${chips}</div>`;
}

function targetLineHtml(): string {
  const target = compendiumTarget();
  return target
    ? `<p class="ctarget">Ajouter à : <b>${escapeHtml(target.name)}</b></p>`
    : '<p class="ctarget muted">Ouvre la fiche d’un personnage pour lui ajouter des sorts ou des objets.</p>';
}

export function renderCompendium(): void {
  const tab = currentCompendiumTab();
  if (tab === 'crea') {
    renderBestiary();
    whenLoaded(srdBeastsOnTheWay(), redrawShownList);
    return;
  }
  const side = queryElement('#side');
  if (!side) return;
  whenLoaded(srdFileOnTheWay(tab), redrawShownList);
  const placeholder = tab === 'sorts' ? 'Chercher : boule de feu, soins, fireball…' : 'Chercher : épée, corde, potion…';
  side.innerHTML =
    `${sideTabsHtml()}<div class="scroll">${compendiumTabsHtml()}` +
    `<div class="csearch"><input id="compSearch" type="search" aria-label="Chercher" placeholder="${placeholder}" value="${escapeHtml(compendiumView.search[tab])}">${filtersHtml(tab)}</div>` +
    `${targetLineHtml()}<div id="compList">${compendiumListHtml(tab)}</div>` +
    '<p class="hint srdcredit">Contenu du System Reference Document 5.1 de Wizards of the Coast, sous licence Creative Commons Attribution 4.0. Traductions françaises : projet 5e-database. Objets magiques en anglais.</p></div>';
}

export function redrawCompendiumList(): void {
  const list = queryElement('#compList');
  const tab = currentCompendiumTab();
  if (list && tab !== 'crea') list.innerHTML = compendiumListHtml(tab);
}

/**
 * A data file that comes after its tab was drawn redraws the list alone: the search field keeps its
 * focus and the keys typed meanwhile, and the list applies the search and filters chosen since.
 */
function redrawShownList(): void {
  if (ui.sideTab !== 'beasts') return;
  if (currentCompendiumTab() === 'crea') redrawBeastList();
  else redrawCompendiumList();
}
