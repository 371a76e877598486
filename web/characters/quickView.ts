// The "Fiche" tab of the side column: the essentials of one character with one-click rolls,
// slots and abilities, following the sheet window's edits without stealing a field's focus.
import type { CharacterSheet } from './types';
import { avatarStyle, escapeHtml, getOwnTokens, getSelectedToken, hpColor, queryElement, tokenById, type ReadonlyToken } from '../core/helpers';
import { safeHexColor } from '../core/color';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { DND_SKILLS, DND_STATS, DND_STAT_NAMES, STAT_ABBR } from '../common/dndRules';
import { actionSaveDc, attackBonus, damageFormula, formatSigned, proficiencyBonus, saveBonus, shownHitPoints, skillBonus, statModifier } from '../common/sheetMath';
import { sheetSubtitle, shownSheetToken } from './sheets';
import { activeCustomSystem, customSkillValue, customStatBonus, expandSystemAbbreviations, type ReadonlyRulesSystem } from '../common/customRules';
import { abilitiesOf, abilityKindLabel, usesLeft } from './abilities';
import { quickSlotsHtml } from './resources';
import type { DeepReadonly } from '../model/readonly';

export const QUICK_VIEW_REFRESH_MS = 250;
const ABILITY_TITLE_LENGTH = 240;

let refreshTimer: ReturnType<typeof setTimeout> | undefined;

export function showQuickView(tokenId: number): void {
  if (ui.sideTab === 'fiche') ui.quickViewTokenId = tokenId;
}

export function scheduleQuickViewRefresh(): void {
  clearTimeout(refreshTimer);
  refreshTimer = setTimeout(() => {
    const side = queryElement('#side');
    if (ui.sideTab !== 'fiche' || (side && side.contains(document.activeElement))) return;
    routines.renderSideTab();
  }, QUICK_VIEW_REFRESH_MS);
}

export function quickViewTarget(): { token: ReadonlyToken | undefined; own: ReadonlyToken[] } {
  if (session.role === 'player') {
    const own = getOwnTokens();
    const picked = own.find((t) => t.id === ui.quickViewTokenId);
    const selected = own.find((t) => t.id === ui.selectedTokenId);
    const onTable = own.find((t) => state.tokens.includes(t));
    return { token: picked ?? selected ?? onTable ?? own[0], own };
  }
  const token = (ui.quickViewTokenId !== null ? tokenById(ui.quickViewTokenId) : undefined) ?? getSelectedToken();
  return { token: token && !(ui.playerView && token.hidden) ? token : undefined, own: [] };
}

export function quickRollButtonHtml(key: string, label: string, value: string, title: string, extra = ''): string {
  return `<button type="button" class="qroll${extra ? ' ' + extra : ''}" data-qroll="${escapeHtml(key)}" title="${escapeHtml(title)}">${label}<b>${escapeHtml(value)}</b></button>`;
}

function dndBlocks(sheet: DeepReadonly<CharacterSheet>): { line: string; stats: string; skills: string; slots: string; actions: string } {
  const prof = proficiencyBonus(sheet);
  const line =
    `<div class="qline"><span>CA <b>${escapeHtml(Number(sheet.ac) || 0)}</b></span>` +
    quickRollButtonHtml('init:', 'Init. ', formatSigned(statModifier(sheet.stats?.dex)), 'Lancer l’initiative', 'qinit') +
    `<span>Maîtrise <b>${formatSigned(prof)}</b></span></div>`;
  const stats = DND_STATS.map((k) => {
    const name = DND_STAT_NAMES[k];
    return (
      `<div class="qstat">${quickRollButtonHtml(`check:${k}`, `${STAT_ABBR[k]} `, formatSigned(statModifier(sheet.stats?.[k])), `Test de ${name}`)}` +
      `<small>${escapeHtml(sheet.stats?.[k] ?? 10)}</small>` +
      quickRollButtonHtml(`save:${k}`, 'Sauv. ', formatSigned(saveBonus(sheet, k)), `Jet de sauvegarde de ${name}`, sheet.saves?.[k] ? 'on' : '') +
      `</div>`
    );
  }).join('');
  const skills = DND_SKILLS.map((s) => {
    const pip = Math.max(0, Math.min(2, Number(sheet.skills?.[s.key]) || 0));
    return quickRollButtonHtml(
      `skill:${s.key}`,
      `<span class="pip p${pip}"></span>${s.label} <small>${STAT_ABBR[s.stat]}</small> `,
      formatSigned(skillBonus(sheet, s.key)),
      s.label,
      pip ? 'prof' : '',
    );
  }).join('');
  const actions = (Array.isArray(sheet.attacks) ? sheet.attacks : [])
    .map((a, i) =>
      quickRollButtonHtml(
        `atk:${i}`,
        `${escapeHtml(a.name || 'Attaque')} <small>${a.noatk ? `DD ${actionSaveDc(a, sheet)}` : formatSigned(attackBonus(a, sheet))}</small> `,
        damageFormula(a, sheet),
        typeof a.desc === 'string' && a.desc ? a.desc : 'Lancer l’attaque et les dégâts',
        'qatk',
      ),
    )
    .join('');
  return { line, stats, skills, slots: quickSlotsHtml(sheet), actions };
}

function customBlocks(token: ReadonlyToken, system: ReadonlyRulesSystem): { line: string; stats: string; skills: string; slots: string; actions: string } {
  const sheet = token.sheet?.kind === 'custom' ? token.sheet : undefined;
  const under = system.mode === 'under';
  const percent = /d100/i.test(String(system.die ?? ''));
  const vals = (sheet?.vals ?? {}) as Record<string, unknown>;
  const valueCells = (system.vals ?? []).map((v) => `<span>${escapeHtml(v.abbr || v.label)} <b>${escapeHtml(Number(vals[v.key]) || 0)}</b></span>`);
  if (system.init) {
    const shown = expandSystemAbbreviations(system.init, token, system) || system.init;
    valueCells.push(quickRollButtonHtml('init:', 'Init. ', shown, `Lancer l’initiative : ${system.init}`, 'qinit'));
  }
  const line = valueCells.length ? `<div class="qline">${valueCells.join('')}</div>` : '';
  const res = (sheet?.res ?? {}) as Record<string, { v?: unknown; max?: unknown }>;
  const gauges = (system.res ?? [])
    .slice(1)
    .map((g) => {
      const v = Number(res[g.key]?.v) || 0;
      const max = Number(res[g.key]?.max) || 0;
      const ratio = max > 0 ? Math.max(0, Math.min(1, v / max)) : 0;
      return `<div class="qgauge"><span>${escapeHtml(g.label)}</span><div class="bar"><i style="width:${Math.round(ratio * 100)}%;background:${safeHexColor(g.color, 'var(--gold)')}"></i></div><b>${v}/${max}</b></div>`;
    })
    .join('');
  const statsValues = (sheet?.stats ?? {}) as Record<string, unknown>;
  const stats = (system.stats ?? [])
    .map((s) => {
      const shown = under ? `${Number(statsValues[s.key]) || 0}${percent ? '%' : ''}` : formatSigned(customStatBonus(system, sheet, s.key));
      return quickRollButtonHtml(`cstat:${s.key}`, `${escapeHtml(s.abbr || s.label)} `, shown, `Test de ${s.label}`);
    })
    .join('');
  const skills = (system.skills ?? [])
    .map((s) => {
      const value = customSkillValue(system, sheet, s.key);
      const abbr = system.stats?.find((st) => st.key === s.stat)?.abbr ?? '';
      return quickRollButtonHtml(`cskill:${s.key}`, `${escapeHtml(s.label)} <small>${escapeHtml(abbr)}</small> `, under ? `${value}${percent ? '%' : ''}` : formatSigned(value), s.label ?? '');
    })
    .join('');
  const attacks = !system.attacks ? [] : Array.isArray(sheet?.attacks) ? (sheet.attacks as Record<string, unknown>[]) : [];
  const actions = attacks
    .map((a, i) => {
      const roll = actionFormula(a.roll, a.hit, token);
      const effect = actionFormula(a.effect, a.dbonus, token);
      return quickRollButtonHtml(`catk:${i}`, `${escapeHtml(a.name || 'Action')} <small>${escapeHtml(roll || '—')}</small> `, effect, String(a.desc || 'Lancer'), 'qatk');
    })
    .join('');
  return { line, stats, skills, slots: gauges, actions };
}

/** A custom action's formula: its expanded text and its bonus, or nothing without a text. */
export function actionFormula(formula: unknown, bonus: unknown, token: ReadonlyToken): string {
  const expanded = expandSystemAbbreviations(String(formula ?? ''), token, activeCustomSystem(state));
  if (!expanded) return '';
  const n = Number(bonus) || 0;
  return expanded + (n > 0 ? `+${n}` : n < 0 ? `-${-n}` : '');
}

export function actionRollFormula(action: Readonly<Record<string, unknown>>, token: ReadonlyToken): string {
  return actionFormula(action.roll, action.hit, token);
}

export function actionEffectFormula(action: Readonly<Record<string, unknown>>, token: ReadonlyToken): string {
  return actionFormula(action.effect, action.dbonus, token);
}

function emptyHtml(): string {
  return session.role === 'player'
    ? '<div class="scroll qempty"><b>Tu n’as pas encore de personnage.</b><p>Le maître du jeu peut t’en attribuer un, depuis sa fiche : Suivi du jeton → Joueur.</p></div>'
    : '<div class="scroll qempty"><b>Aucun personnage sélectionné.</b><p>Clique sur un jeton de la carte pour voir ici l’essentiel de sa fiche. Double-clic pour l’ouvrir en grand.</p></div>';
}

export function quickViewHtml(): string {
  const { token: target, own } = quickViewTarget();
  if (!target) return emptyHtml();
  const token = shownSheetToken(target);
  const system = activeCustomSystem(state);
  const ratio = shownHitPoints(token.hp) / Math.max(1, Number(token.max) || 0);
  const blocks = system ? customBlocks(token, system) : dndBlocks(token.sheet as DeepReadonly<CharacterSheet>);
  const parts: string[] = [];
  if (own.length > 1) {
    parts.push(
      '<div class="qswitch">' +
        own
          .map(
            (t) =>
              `<button type="button" data-qpick="${t.id}" aria-pressed="${t.id === token.id}"><span class="av" style="${escapeHtml(avatarStyle(t))}"></span>${escapeHtml(t.name)}</button>`,
          )
          .join('') +
        '</div>',
    );
  }
  const sub = sheetSubtitle(token) || (token.pj ? 'Personnage joueur' : 'Créature');
  parts.push(`<div class="qhead"><span class="av" style="${escapeHtml(avatarStyle(token))}"></span><div><b>${escapeHtml(token.name)}</b><small>${escapeHtml(sub)}</small></div></div>`);
  const hpLabel = system ? system.res?.[0]?.label || 'PV' : 'Points de vie';
  const thp = Number(token.thp) || 0;
  parts.push(
    `<div class="qhp"><span>${escapeHtml(hpLabel)}</span><b>${shownHitPoints(token.hp)} / ${escapeHtml(token.max)}${thp > 0 ? ` +${thp}` : ''}</b>` +
      `<div class="bar"><i style="width:${Math.round(Math.min(1, ratio) * 100)}%;background:${hpColor(ratio)}"></i></div></div>`,
  );
  parts.push(blocks.line, blocks.slots ? `<div class="qslots">${blocks.slots}</div>` : '');
  if (blocks.actions) parts.push(`<h3>Actions</h3><div class="qacts">${blocks.actions}</div>`);
  const abilities = abilitiesOf(token);
  if (abilities.length) {
    const buttons = abilities.map((a, i) => {
      const limited = Number(a.uses) > 0;
      const spent = limited && usesLeft(a) <= 0;
      const title = a.desc ? String(a.desc).slice(0, ABILITY_TITLE_LENGTH) : 'Montrer dans la discussion';
      return (
        `<button type="button" class="qabil${spent ? ' spent' : ''}" data-qabil="${i}" title="${escapeHtml(title)}">${escapeHtml(a.name || 'Capacité')} ` +
        `<small>${escapeHtml(abilityKindLabel(a))}</small>${limited ? ` <b>${usesLeft(a)} / ${Number(a.uses)}</b>` : ''}</button>`
      );
    });
    parts.push(`<h3>Capacités et sorts</h3><div class="qacts">${buttons.join('')}</div>`);
  }
  parts.push(`<h3>Caractéristiques</h3><div class="qstats">${blocks.stats}</div>`, `<h3>Compétences</h3><div class="qskills">${blocks.skills}</div>`);
  parts.push(`<p class="legend">Un clic lance le dé${system ? '' : ' (avantage et désavantage depuis la barre de dés)'}.</p>`);
  parts.push(`<button type="button" class="qopen" data-qopen="${token.id}">Ouvrir la fiche complète</button>`);
  return `<div class="scroll qv" data-qid="${token.id}">${parts.join('')}</div>`;
}

export function renderQuickView(): void {
  const side = queryElement('#side');
  if (side) side.innerHTML = routines.sideTabsHtml() + quickViewHtml();
}

