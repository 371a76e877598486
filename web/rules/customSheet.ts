// The sheet a custom rules template produces, and its computed values filled in place while the
// user types.
import type { RulesRow } from '../model/campaign';
import type { Attack, CustomSheet } from '../characters/types';
import type { DeepReadonly } from '../model/readonly';
import { escapeHtml, queryElement, type ReadonlyToken } from '../core/helpers';
import { safeHexColor } from '../core/color';
import { routines } from '../core/routines';
import { activeCustomSystem, customSkillValue, customStatBonus, expandSystemAbbreviations, type ReadonlyRulesSystem } from '../characters/customRules';
import { formatSigned } from '../characters/sheetMath';
import { damageTypeSelectHtml, sheetSubtitle } from '../characters/sheets';
import { section, type SheetParts } from '../characters/dndSheet';
import { conditionsHtml } from '../characters/conditions';
import { restButtonsHtml } from '../characters/resources';
import { abilitiesHtml } from '../characters/abilities';
import { coinsHtml, itemsHtml, sheetHeroHtml, trackingSectionHtml } from '../characters/sheetBlocks';
import { actionEffectFormula, actionRollFormula } from '../characters/quickView';
import { sheetUi } from '../characters/sheetState';

const MAIN_GAUGE_LABEL = 'PV';
/** A gauge without a usable colour is drawn in the theme's gold. */
const GAUGE_FALLBACK_COLOR = 'var(--gold)';

const isUnder = (system: ReadonlyRulesSystem) => system.mode === 'under';
const showsPercent = (system: ReadonlyRulesSystem) => /d100/i.test(String(system.die ?? ''));

type SheetValues = DeepReadonly<CustomSheet> & { readonly coins?: unknown; readonly items?: unknown; readonly inv?: unknown; readonly attacks?: unknown };

function sheetOf(token: ReadonlyToken): SheetValues | undefined {
  return token.sheet?.kind === 'custom' ? token.sheet : undefined;
}

function group(sheet: DeepReadonly<CustomSheet> | undefined, name: string): Readonly<Record<string, unknown>> {
  const g = sheet?.[name];
  return g && typeof g === 'object' ? (g as Record<string, unknown>) : {};
}

const numberInput = (path: string, value: unknown, attrs = '') =>
  `<input type="number" data-p="${escapeHtml(path)}" value="${escapeHtml(Number(value) || 0)}"${attrs}>`;

const shortName = (row: DeepReadonly<RulesRow>) => escapeHtml(row.abbr || row.label);

/** The share of a gauge that is left, 0 without a maximum. */
function gaugeRatio(v: unknown, max: unknown): number {
  const top = Number(max) || 0;
  return top > 0 ? Math.max(0, Math.min(1, (Number(v) || 0) / top)) : 0;
}

/** The initiative formula with the token's numbers in it, or as written when nothing is left. */
function shownInitiative(token: ReadonlyToken, system: ReadonlyRulesSystem): string {
  return expandSystemAbbreviations(system.init ?? '', token, system) || (system.init ?? '');
}

function quickRow(token: ReadonlyToken, system: ReadonlyRulesSystem, gaugeLabel: string): string {
  const vals = group(sheetOf(token), 'vals');
  const hasVals = !!system.vals?.length;
  const wide = hasVals ? ' wide' : '';
  const cells = (system.vals ?? []).map(
    (v) => `<label>${shortName(v)} ${numberInput(`sheet.vals.${v.key}`, vals[v.key], ` title="${escapeHtml(v.label)}"`)}</label>`,
  );
  const label = escapeHtml(gaugeLabel);
  cells.push(
    `<div class="hpq${wide}"><span>${label}</span><div>${numberInput('hp', token.hp, ` aria-label="${label} actuels"`)}<span>/</span>` +
      `${numberInput('max', token.max, ` min="1" aria-label="${label} maximum"`)}</div></div>`,
    `<label>temp. ${numberInput('thp', token.thp, ' min="0" title="Points temporaires : perdus en premier"')}</label>`,
  );
  if (system.init) {
    const shown = shownInitiative(token, system);
    cells.push(
      `<span class="qi${wide}">Initiative <button type="button" class="roll" data-roll="init:" data-d="init" title="Lancer l’initiative : ${escapeHtml(
        system.init,
      )}">${escapeHtml(shown)}</button></span>`,
    );
  }
  return `<div class="quick q2${hasVals ? ' qn' : ''}">${cells.join('')}</div>`;
}

function statsBody(token: ReadonlyToken, system: ReadonlyRulesSystem): string {
  const stats = group(sheetOf(token), 'stats');
  const rows = (system.stats ?? []).map((s) => {
    const label = escapeHtml(s.label);
    return (
      `<div class="cstat"><span class="sab">${shortName(s)}</span>` +
      `<button type="button" class="roll mod" data-roll="cstat:${escapeHtml(s.key)}" data-d="cs-${escapeHtml(s.key)}" title="Test de ${label}"></button>` +
      numberInput(`sheet.stats.${s.key}`, stats[s.key], ` aria-label="Valeur de ${label}"`) +
      `<span class="cl">${label}</span></div>`
    );
  });
  const die = escapeHtml(system.die);
  const legend = isUnder(system) ? `Clique sur une caractéristique pour lancer ${die} sous sa valeur.` : `Clique sur un bonus pour lancer ${die} avec ce bonus.`;
  return `<div class="stats">${rows.join('')}</div><p class="legend">${legend}</p>`;
}

function skillsBody(token: ReadonlyToken, system: ReadonlyRulesSystem): string {
  const skills = group(sheetOf(token), 'skills');
  const rows = (system.skills ?? []).map((s) => {
    const label = escapeHtml(s.label);
    const linked = system.stats?.find((st) => st.key === s.stat);
    return (
      `<div class="skill"><button type="button" class="roll" data-roll="cskill:${escapeHtml(s.key)}">${label}` +
      `${linked ? ` <small>${shortName(linked)}</small>` : ''} <span data-d="ck-${escapeHtml(s.key)}"></span></button>` +
      numberInput(`sheet.skills.${s.key}`, skills[s.key], ` class="cskv" aria-label="Valeur de ${label}"`) +
      `</div>`
    );
  });
  const legend = isUnder(system) ? 'La valeur de la compétence est le seuil de réussite.' : 'Le nombre à droite s’ajoute au bonus de la caractéristique liée.';
  return `<div class="skills">${rows.join('')}</div><p class="legend">${legend}</p>`;
}

function gaugesBody(token: ReadonlyToken, system: ReadonlyRulesSystem): string {
  const res = group(sheetOf(token), 'res') as Record<string, { v?: unknown; max?: unknown } | undefined>;
  return (system.res ?? [])
    .slice(1)
    .map((g) => {
      const value = res[g.key] ?? {};
      const path = `sheet.res.${g.key}`;
      return (
        `<div class="cgauge"><span>${escapeHtml(g.label)}</span>` +
        `<div class="bar"><i data-d="gb-${escapeHtml(g.key)}" style="width:${Math.round(gaugeRatio(value.v, value.max) * 100)}%;background:${safeHexColor(
          g.color,
          GAUGE_FALLBACK_COLOR,
        )}"></i></div>` +
        `<div>${numberInput(`${path}.v`, value.v, ` aria-label="${escapeHtml(g.label)} actuelle"`)}<span>/</span>` +
        `${numberInput(`${path}.max`, value.max, ` aria-label="${escapeHtml(g.label)} maximum"`)}</div></div>`
      );
    })
    .join('');
}

function actionEditor(action: DeepReadonly<Attack>, i: number, system: ReadonlyRulesSystem): string {
  const p = `sheet.attacks.${i}`;
  const first = system.stats?.[0]?.abbr ?? '';
  const text = (field: string, placeholder: string) =>
    `<input data-p="${p}.${field}" value="${escapeHtml(action[field] ?? '')}" placeholder="${escapeHtml(placeholder)}">`;
  return (
    `<div class="ed"><label>Nom ${text('name', '')}</label>` +
    `<label>Jet ${text('roll', `${system.die ?? ''}+${first}`)}</label>` +
    `<label>Bonus au jet ${numberInput(`${p}.hit`, action.hit)}</label>` +
    `<label>Dégâts / effets ${text('effect', `1d8+${first}`)}</label>` +
    `<label>Bonus aux dégâts ${numberInput(`${p}.dbonus`, action.dbonus)}</label>` +
    damageTypeSelectHtml(`${p}.type`, String(action.type ?? '')) +
    routines.actionEffectFieldsHtml(p, action) +
    `<label class="wide">Description <textarea data-p="${p}.desc" rows="2" placeholder="Portée, conditions, effets particuliers…">${escapeHtml(action.desc)}</textarea></label>` +
    `<button type="button" class="danger" data-del="${i}">Supprimer</button></div>`
  );
}

function actionsBody(token: ReadonlyToken, system: ReadonlyRulesSystem): string {
  const list = sheetOf(token)?.attacks;
  const actions = (Array.isArray(list) ? list : []) as Attack[];
  const rows = actions.map((a, i) => {
    const edited = sheetUi.editedAttackIndex === i;
    return (
      `<div class="atk"><div class="ahead"><button type="button" class="roll atkb" data-roll="catk:${i}" title="Lancer">` +
      `<span data-d="an${i}"></span><span class="chip" data-d="atk${i}"></span><span class="chip dm" data-d="dmg${i}"></span></button>` +
      `<button type="button" class="pen" data-edit="${i}" title="Modifier" aria-label="Modifier" aria-expanded="${edited}">✎</button></div>` +
      (edited ? actionEditor(a, i, system) : a.desc ? `<div class="adesc">${escapeHtml(a.desc)}</div>` : '') +
      `</div>`
    );
  });
  const abbrs = (system.stats ?? []).map((s) => s.abbr).filter(Boolean);
  return (
    rows.join('') +
    `<button type="button" id="addAtk">+ Ajouter une action</button>` +
    `<p class="legend">Écris les formules avec les abréviations des caractéristiques : ${escapeHtml(abbrs.length ? abbrs.join(', ') : 'aucune')}.</p>`
  );
}

function textArea(path: string, value: unknown, placeholder: string): string {
  return `<textarea data-p="${path}" rows="4" placeholder="${placeholder}">${escapeHtml(value)}</textarea>`;
}

/** The sheet in the window's two columns: what stays on the left, and each section on the right. */
export function renderCustomSheet(token: ReadonlyToken): SheetParts {
  const system = activeCustomSystem();
  if (!system) return { left: '', sections: [] };
  const sheet = sheetOf(token);
  const gaugeLabel = system.res?.[0]?.label || MAIN_GAUGE_LABEL;
  const texts = system.texts ?? { desc: '', feats: '', inv: '', notes: '' };
  const fields = group(sheet, 'fields');
  const sections: string[] = [];
  if (system.fields?.length) {
    const inputs = system.fields.map(
      (f) => `<label>${escapeHtml(f.label)} <input data-p="sheet.fields.${escapeHtml(f.key)}" value="${escapeHtml(fields[f.key] ?? '')}"></label>`,
    );
    sections.push(section('ident', 'Identité', `<div class="grid3">${inputs.join('')}</div>`));
  }
  if (system.stats?.length) sections.push(section('carac', 'Caractéristiques', statsBody(token, system)));
  if (system.skills?.length) sections.push(section('comp', 'Compétences', skillsBody(token, system)));
  if ((system.res?.length ?? 0) > 1) sections.push(section('gauges', 'Jauges', gaugesBody(token, system)));
  if (system.attacks) sections.push(section('actions', 'Actions', actionsBody(token, system)));
  if (texts.desc) sections.push(section('desc', escapeHtml(texts.desc), textArea('sheet.desc', sheet?.desc, 'Apparence, personnalité, histoire, liens…')));
  if (texts.feats) sections.push(section('caps', escapeHtml(texts.feats), abilitiesHtml(token, 'Notes')));
  if (texts.inv) {
    const coins = (system.coins ?? []).map((c) => ({ key: c.key, label: c.label ?? '' }));
    sections.push(section('equip', escapeHtml(texts.inv), coinsHtml(coins, sheet) + itemsHtml(sheet)));
  }
  if (texts.notes) sections.push(section('notes', escapeHtml(texts.notes), textArea('sheet.notes', sheet?.notes, 'Histoire, liens, secrets…')));
  sections.push(section('suivi', 'Suivi du jeton', trackingSectionHtml(token, { notes: false, damagePlaceholder: gaugeLabel })));
  const left =
    sheetHeroHtml(token) +
    `<div class="ident"><input data-p="name" value="${escapeHtml(token.name)}" aria-label="Nom"><div class="sub" data-d="sub"></div></div>` +
    quickRow(token, system, gaugeLabel) +
    conditionsHtml(token) +
    restButtonsHtml(token);
  return { left, sections };
}

/** A characteristic or skill value as the sheet shows it: a threshold under the die, else a bonus. */
function shownCustomValue(system: ReadonlyRulesSystem, n: number): string {
  if (!isUnder(system)) return formatSigned(n);
  return showsPercent(system) ? `${n} %` : String(n);
}

export function refreshCustomSheetValues(token: ReadonlyToken): void {
  const system = activeCustomSystem();
  const root = queryElement('#sheetBody');
  if (!system || !root) return;
  const sheet = sheetOf(token);
  const fill = (key: string, value: string) => {
    const el = root.querySelector<HTMLElement>(`[data-d="${CSS.escape(key)}"]`);
    if (el && el.textContent !== value) el.textContent = value;
  };
  fill('sub', sheetSubtitle(token) || system.name || '');
  // The formula follows the characteristics it names while they are typed.
  if (system.init) fill('init', shownInitiative(token, system));
  const stats = group(sheet, 'stats');
  for (const s of system.stats ?? []) {
    fill(`cs-${s.key}`, shownCustomValue(system, isUnder(system) ? Number(stats[s.key]) || 0 : customStatBonus(system, sheet, s.key)));
  }
  for (const s of system.skills ?? []) fill(`ck-${s.key}`, shownCustomValue(system, customSkillValue(system, sheet, s.key)));
  const actions = (Array.isArray(sheet?.attacks) ? sheet.attacks : []) as unknown as Record<string, unknown>[];
  actions.forEach((a, i) => {
    fill(`an${i}`, String(a.name || 'Action'));
    fill(`atk${i}`, actionRollFormula(a, token) || '—');
    fill(`dmg${i}`, actionEffectFormula(a, token) || '—');
  });
  const res = group(sheet, 'res') as Record<string, { v?: unknown; max?: unknown } | undefined>;
  for (const g of (system.res ?? []).slice(1)) {
    const bar = root.querySelector<HTMLElement>(`[data-d="${CSS.escape(`gb-${g.key}`)}"]`);
    if (bar) bar.style.width = `${Math.round(gaugeRatio(res[g.key]?.v, res[g.key]?.max) * 100)}%`;
  }
}
