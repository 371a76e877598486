// The D&D 5e sheet of the window: its markup from the token, its two columns, and the computed
// values refreshed in place while the user types.
import type { Attack, CharacterSheet, StatKey } from './types';
import { escapeHtml, ownsToken, type ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { DND_SKILLS, DND_STATS, DND_STAT_NAMES, STAT_ABBR } from './rules';
import {
  actionSaveDc,
  attackBonus,
  damageFormula,
  formatSigned,
  saveBonus,
  skillBonus,
  spellAttackBonus,
  spellSaveDc,
  statModifier,
} from './sheetMath';
import { damageTypeSelectHtml } from './sheets';
import { conditionsHtml } from './conditions';
import { hitDiceText, restButtonsHtml, spellSlotsHtml } from './resources';
import { abilitiesHtml } from './abilities';
import { coinsHtml, DND_COINS, heroPortraitHtml, itemsHtml, sheetHeroHtml, trackingSectionHtml } from './sheetBlocks';
import { sheetUi } from './sheetState';

type ReadonlySheet = DeepReadonly<CharacterSheet>;

export const SPELL_STATS: readonly [string, string][] = [
  ['', 'Aucune'],
  ['int', 'Intelligence'],
  ['sag', 'Sagesse'],
  ['cha', 'Charisme'],
];

export const REDUCED_VIEW_LINE = 'Seuls son joueur et le maître du jeu peuvent voir cette fiche.';

/** Who sees only the portrait, name, kind and conditions of a sheet: players who do not own it. */
export function seesReducedSheet(token: ReadonlyToken): boolean {
  return (session.role === 'player' || session.spectator) && !ownsToken(token);
}

export function reducedSheetHtml(token: ReadonlyToken): string {
  return (
    heroPortraitHtml(token) +
    `<div class="rname">${escapeHtml(token.name)}</div><div class="sub">${token.pj ? 'Personnage joueur' : 'Créature'}</div>` +
    conditionsHtml(token, true) +
    `<p class="hint">${REDUCED_VIEW_LINE}</p>`
  );
}

function num(path: string, value: unknown, attrs = ''): string {
  return `<input type="number" data-p="${path}" value="${escapeHtml(Number(value) || 0)}"${attrs}>`;
}

function text(path: string, value: unknown, placeholder = ''): string {
  return `<input data-p="${path}" value="${escapeHtml(value ?? '')}"${placeholder ? ` placeholder="${escapeHtml(placeholder)}"` : ''}>`;
}

export function section(key: string, title: string, body: string): string {
  const open = sheetUi.sheetSectionsOpen[key] ? ' open' : '';
  return `<details class="sec" data-sec="${key}"${open}><summary>${title}</summary><div class="secb">${body}</div></details>`;
}

function statOptions(current: unknown): string {
  return DND_STATS.map((k) => `<option value="${k}"${k === current ? ' selected' : ''}>${DND_STAT_NAMES[k]}</option>`).join('');
}

function identitySection(sheet: ReadonlySheet): string {
  const field = (label: string, key: string, placeholder = '') => `<label>${label} ${text(`sheet.${key}`, sheet[key], placeholder)}</label>`;
  const levels = Array.from({ length: 20 }, (_, i) => `<option value="${i + 1}">`).join('');
  return (
    `<div class="grid3">${field('Classe', 'cls')}<label>Niveau <input type="number" min="1" max="20" list="lvlList" data-p="sheet.level" value="${escapeHtml(
      Number(sheet.level) || 1,
    )}"><datalist id="lvlList">${levels}</datalist></label>${field('Sous-classe', 'sub')}${field('Espèce', 'race')}${field('Historique', 'bg', 'Soldat, sage…')}${field(
      'Alignement',
      'align',
      'Neutre bon…',
    )}</div>` +
    `<div class="grid3">${field('Âge', 'age')}${field('Taille', 'height', '1,80 m')}${field('Poids', 'weight', '75 kg')}${field('Yeux', 'eyes')}${field(
      'Cheveux',
      'hair',
    )}${field('Peau', 'skin')}</div>` +
    `<label class="wide">Description <textarea data-p="sheet.desc" rows="3" placeholder="Apparence, personnalité, idéaux, liens, défauts…">${escapeHtml(
      sheet.desc,
    )}</textarea></label>` +
    `<label class="wide">Histoire <textarea data-p="sheet.story" rows="3" placeholder="D’où vient ton personnage, ce qui l’a mené ici…">${escapeHtml(
      sheet.story,
    )}</textarea></label>`
  );
}

function attackEditor(attack: DeepReadonly<Attack>, i: number): string {
  const p = `sheet.attacks.${i}`;
  return (
    `<div class="ed"><label>Nom ${text(`${p}.name`, attack.name)}</label>` +
    `<label>Caractéristique <select data-p="${p}.stat">${statOptions(attack.stat)}</select></label>` +
    `<label>Bonus au toucher ${num(`${p}.hit`, attack.hit, ' title="S’ajoute à la caractéristique et à la maîtrise (arme magique +1…)"')}</label>` +
    `<label>Dégâts / effets ${text(`${p}.dmg`, attack.dmg, '1d8')}</label>` +
    `<label>Bonus aux dégâts ${num(`${p}.dbonus`, attack.dbonus)}</label>` +
    damageTypeSelectHtml(`${p}.type`, String(attack.type ?? '')) +
    routines.actionEffectFieldsHtml(`${p}`, attack) +
    `<label class="wide"><input type="checkbox" data-p="${p}.nomod"${attack.nomod ? ' checked' : ''}> Ne pas ajouter le modificateur de caractéristique aux dégâts</label>` +
    `<label class="wide">Description <textarea data-p="${p}.desc" rows="2" placeholder="Portée, propriétés, effets particuliers…">${escapeHtml(attack.desc)}</textarea></label>` +
    `<button type="button" class="danger" data-del="${i}">Supprimer l’attaque</button></div>`
  );
}

function actionsSection(sheet: ReadonlySheet): string {
  const rows = (Array.isArray(sheet.attacks) ? sheet.attacks : []).map((a, i) => {
    const edited = sheetUi.editedAttackIndex === i;
    return (
      `<div class="atk"><div class="ahead"><button type="button" class="roll atkb" data-roll="atk:${i}" title="Lancer l’attaque et les dégâts">` +
      `<span data-d="an${i}"></span><span class="chip" data-d="atk${i}"></span><span class="chip" data-d="dmg${i}"></span></button>` +
      `<button type="button" class="pen" data-edit="${i}" title="Modifier l’attaque" aria-label="Modifier l’attaque">✎</button></div>` +
      (edited ? attackEditor(a, i) : a.desc ? `<div class="adesc">${escapeHtml(a.desc)}</div>` : '') +
      `</div>`
    );
  });
  return (
    rows.join('') +
    `<button type="button" id="addAtk">+ Ajouter une attaque</button>` +
    `<p class="legend">Un clic lance l’attaque et les dégâts ensemble. Sur un 20 naturel, les dés de dégâts sont doublés.</p>`
  );
}

function statsSection(sheet: ReadonlySheet): string {
  const rows = DND_STATS.map((k) => {
    const name = DND_STAT_NAMES[k];
    return (
      `<div class="stat"><span class="sab">${STAT_ABBR[k]}</span>` +
      `<button type="button" class="roll mod" data-roll="check:${k}" data-d="m-${k}" title="Test de ${name}"></button>` +
      `<input type="number" min="1" max="30" data-p="sheet.stats.${k}" value="${escapeHtml(sheet.stats?.[k] ?? 10)}" aria-label="${name}">` +
      `<label class="sv"><input type="checkbox" data-p="sheet.saves.${k}"${sheet.saves?.[k] ? ' checked' : ''} aria-label="Maîtrise de la sauvegarde de ${name}">` +
      `</label><button type="button" class="roll" data-roll="save:${k}" title="Jet de sauvegarde de ${name}">Sauv. <span data-d="sv-${k}"></span></button></div>`
    );
  });
  return (
    `<div class="stats">${rows.join('')}</div>` +
    `<p class="legend">Clique sur un modificateur pour un test, sur « Sauv. » pour une sauvegarde. La case cochée donne la maîtrise.</p>`
  );
}

function skillsSection(sheet: ReadonlySheet): string {
  const rows = DND_SKILLS.map((s) => {
    const pip = Math.max(0, Math.min(2, Number(sheet.skills?.[s.key]) || 0));
    return (
      `<div class="skill"><button type="button" class="pip p${pip}" data-skp="${s.key}" title="Aucune, maîtrise, expertise" aria-label="Maîtrise de ${s.label}"></button>` +
      `<button type="button" class="roll" data-roll="skill:${s.key}">${s.label} <small>${STAT_ABBR[s.stat]}</small> <span data-d="sk-${s.key}"></span></button></div>`
    );
  });
  return `<div class="skills">${rows.join('')}</div><p class="legend">Pastille dorée : maîtrise. Pastille rouge cerclée : expertise.</p>`;
}

function spellsSection(sheet: ReadonlySheet): string {
  const current = typeof sheet.spellStat === 'string' ? sheet.spellStat : '';
  const select = `<label>Caractéristique d’incantation <select data-p="sheet.spellStat">${SPELL_STATS.map(
    ([k, l]) => `<option value="${k}"${k === current ? ' selected' : ''}>${l}</option>`,
  ).join('')}</select></label>`;
  const casting = current
    ? `<div class="row"><span>DD des sorts <b data-d="sdc">${spellSaveDc(sheet)}</b></span>` +
      `<button type="button" class="roll" data-roll="spell:" title="Lancer une attaque de sort">Attaque <span data-d="satk">${formatSigned(spellAttackBonus(sheet))}</span></button></div>`
    : '';
  return (
    select +
    casting +
    `<div class="slots">${spellSlotsHtml(sheet)}</div>` +
    `<p class="legend">Indique le nombre d’emplacements par niveau. Une pastille pleine est un emplacement disponible : clique pour le dépenser ou le récupérer. Le repos long les recharge tous.</p>`
  );
}

/** The sheet's markup in pieces: its left column, and each section of its right column. */
export interface SheetParts {
  left: string;
  sections: string[];
}

export function joinSheetParts(parts: SheetParts): string {
  return `<div class="sleft">${parts.left}</div><div class="sright">${parts.sections.join('')}</div>`;
}

export function dndSheetParts(token: ReadonlyToken): SheetParts {
  const sheet = token.sheet as ReadonlySheet;
  const thp = Number(token.thp) || 0;
  const left =
    sheetHeroHtml(token) +
    `<div class="ident">${text('name', token.name)}<div class="sub" data-d="sub"></div></div>` +
    `<div class="quick"><label>CA ${num('sheet.ac', sheet.ac)}</label>` +
    `<div class="hpq"><span>PV</span><div>${num('hp', token.hp, ' aria-label="PV actuels"')}<span>/</span>${num('max', token.max, ' min="1" aria-label="PV maximum"')}</div></div>` +
    `<label>temp. ${num('thp', thp, ' min="0" title="PV temporaires : perdus en premier"')}</label>` +
    `<span class="qi">Init. <button type="button" class="roll" data-roll="init:" data-d="init" title="Lancer l’initiative"></button></span>` +
    `<label>Vit. ${num('sheet.speed', sheet.speed, ' step="1.5" title="Vitesse en mètres"')}</label></div>` +
    conditionsHtml(token) +
    restButtonsHtml(token);
  const sections = [
    section('ident', 'Identité et description', identitySection(sheet)),
    section('actions', 'Actions', actionsSection(sheet)),
    section('carac', 'Caractéristiques', statsSection(sheet)),
    section('comp', 'Compétences', skillsSection(sheet)),
    section('sorts', 'Sorts et emplacements', spellsSection(sheet)),
    section('caps', 'Capacités et sorts', abilitiesHtml(token, 'Notes de capacités')),
    section('equip', 'Équipement', coinsHtml(DND_COINS, sheet) + itemsHtml(sheet)),
    section('suivi', 'Suivi du jeton', trackingSectionHtml(token)),
  ];
  return { left, sections };
}

/** Sections to a right column that scrolls, the rest to a left one that stays; once per render. */
export function splitSheetColumns(body: HTMLElement): void {
  // A body built in its two columns already is left as it is.
  if (body.firstElementChild?.classList.contains('sleft')) {
    body.classList.toggle('solo', !body.querySelector('.sright > *'));
    return;
  }
  const left = document.createElement('div');
  left.className = 'sleft';
  const right = document.createElement('div');
  right.className = 'sright';
  for (const child of [...body.children]) (child.matches('details.sec') ? right : left).appendChild(child);
  body.replaceChildren(left, right);
  body.classList.toggle('solo', right.childElementCount === 0);
}

function fill(root: ParentNode, key: string, value: string): void {
  const el = root.querySelector<HTMLElement>(`[data-d="${key}"]`);
  if (el && el.textContent !== value) el.textContent = value;
}

/** The computed values of a D&D sheet, filled into its `data-d` slots without a rebuild. */
export function refreshDndValues(token: ReadonlyToken, root: ParentNode): void {
  const sheet = token.sheet as ReadonlySheet | undefined;
  if (!sheet || sheet.kind === 'custom') return;
  const level = Number(sheet.level) || 0;
  fill(root, 'sub', [level ? `Niveau ${level}` : '', String(sheet.race ?? '').trim(), String(sheet.cls ?? '').trim()].filter(Boolean).join(' · '));
  // The initiative modifier is the DEX modifier: the write path keeps the token's in step.
  fill(root, 'init', formatSigned(statModifier(sheet.stats?.dex)));
  for (const k of DND_STATS) {
    fill(root, `m-${k}`, formatSigned(statModifier(sheet.stats?.[k as StatKey])));
    fill(root, `sv-${k}`, formatSigned(saveBonus(sheet, k)));
  }
  for (const s of DND_SKILLS) fill(root, `sk-${s.key}`, formatSigned(skillBonus(sheet, s.key)));
  fill(root, 'sdc', String(spellSaveDc(sheet)));
  fill(root, 'satk', formatSigned(spellAttackBonus(sheet)));
  fill(root, 'hd', hitDiceText(sheet));
  (Array.isArray(sheet.attacks) ? sheet.attacks : []).forEach((a, i) => {
    fill(root, `an${i}`, a.name || 'Attaque');
    fill(root, `atk${i}`, a.noatk ? `DD ${actionSaveDc(a, sheet)}` : formatSigned(attackBonus(a, sheet)));
    fill(root, `dmg${i}`, damageFormula(a, sheet));
  });
}
