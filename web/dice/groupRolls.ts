// Group rolls: which tests the game master may ask of the whole board, the formula each token
// rolls for one, who takes part and how the results rank.
import type { CharacterSheet, CustomSheet } from '../characters/types';
import type { ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import { activeCustomSystem, customSkillValue, customStatBonus, expandSystemAbbreviations, type ReadonlyRulesSystem } from '../characters/customRules';
import { DND_SKILLS, DND_STATS, DND_STAT_NAMES } from '../characters/rules';
import { sheetRollSpec } from '../characters/sheetRolls';
import { formulaSuffix } from '../characters/sheetMath';
import { shownSheetToken } from '../characters/sheets';
import type { DiceRollResult } from './types';

/** One row of a group roll card: one token's result. */
export interface GroupRollRow {
  sid: number;
  name: string;
  color: string;
  total: number;
  nat: number | null;
  /** The roll's detail, and the threshold of a roll-under test. */
  detail: string;
  /** Roll-under verdict (at or under the threshold); null for other rolls. */
  ok: boolean | null;
}

export interface GroupRollKind {
  label: string;
  options: { request: string; label: string }[];
}

export interface GroupRollSpec {
  f: string;
  /** Threshold of a roll-under test. */
  under?: number;
}

/** Who rolls: player characters, every visible token, or creatures and non-player characters. */
export type GroupRollWho = 'pj' | 'all' | 'npc';

export function groupRollKinds(system: ReadonlyRulesSystem | null = activeCustomSystem()): GroupRollKind[] {
  if (!system) {
    return [
      { label: 'Tests', options: DND_STATS.map((k) => ({ request: `check:${k}`, label: `Test de ${DND_STAT_NAMES[k]}` })) },
      { label: 'Sauvegardes', options: DND_STATS.map((k) => ({ request: `save:${k}`, label: `Sauvegarde de ${DND_STAT_NAMES[k]}` })) },
      { label: 'Compétences', options: DND_SKILLS.map((s) => ({ request: `skill:${s.key}`, label: s.label })) },
      { label: 'Combat', options: [{ request: 'init:', label: 'Initiative' }] },
    ];
  }
  const kinds: GroupRollKind[] = [
    { label: 'Caractéristiques', options: (system.stats ?? []).map((s) => ({ request: `cstat:${s.key}`, label: `Test de ${s.label ?? s.key}` })) },
    { label: 'Compétences', options: (system.skills ?? []).map((s) => ({ request: `cskill:${s.key}`, label: String(s.label ?? s.key) })) },
  ];
  if (system.init) kinds.push({ label: 'Combat', options: [{ request: 'init:', label: 'Initiative' }] });
  return kinds;
}

function customSpec(token: ReadonlyToken, system: ReadonlyRulesSystem, kind: string, arg: string): GroupRollSpec | null {
  const sheet = token.sheet as DeepReadonly<CustomSheet> | undefined;
  const under = system.mode === 'under';
  if (kind === 'init') return { f: expandSystemAbbreviations(system.init || system.die || '1d20', token, system) };
  if (kind === 'cstat') {
    if (!(system.stats ?? []).some((s) => s.key === arg)) return null;
    if (under) {
      const value = Number((sheet?.stats as Record<string, unknown> | undefined)?.[arg]);
      return { f: system.die || '1d100', under: Number.isFinite(value) ? value : 0 };
    }
    return { f: (system.die || '1d20') + formulaSuffix(customStatBonus(system, sheet, arg)) };
  }
  if (kind === 'cskill') {
    if (!(system.skills ?? []).some((s) => s.key === arg)) return null;
    const value = customSkillValue(system, sheet, arg);
    return under ? { f: system.die || '1d100', under: value } : { f: (system.die || '1d20') + formulaSuffix(value) };
  }
  return null;
}

/** The formula a token rolls for one request, as its sheet would roll it, without advantage or tray. */
export function groupRollFormula(shown: ReadonlyToken, kind: string, arg: string): GroupRollSpec | null {
  const token = shownSheetToken(shown);
  const system = activeCustomSystem();
  if (system) return customSpec(token, system, kind, arg);
  if (!['init', 'check', 'save', 'skill'].includes(kind)) return null;
  const spec = sheetRollSpec(kind, arg, token.sheet as DeepReadonly<CharacterSheet>);
  return spec ? { f: spec.formula } : null;
}

/** The tokens of the board that roll: shown, standing (a dead token above 0 hit points still rolls). */
export function groupRollParticipants<T extends ReadonlyToken>(tokens: readonly T[], who: GroupRollWho | string): T[] {
  return tokens.filter((t) => !t.hidden && Number(t.hp) > 0 && (who === 'all' || (who === 'pj' ? !!t.pj : who === 'npc' ? !t.pj : false)));
}

export function groupRollRow(token: ReadonlyToken, spec: GroupRollSpec, r: DiceRollResult): GroupRollRow {
  const hasThreshold = spec.under !== undefined;
  return {
    sid: token.id,
    name: token.name,
    color: token.color,
    total: r.total,
    nat: r.nat,
    detail: hasThreshold ? `${r.detail} · seuil ${spec.under}` : r.detail,
    ok: hasThreshold ? r.total <= spec.under! : null,
  };
}

/**
 * Highest first; for a roll-under test successes first, then the lowest total first. The sort is
 * stable, so equal rows keep board order.
 */
export function orderGroupRows(rows: GroupRollRow[]): GroupRollRow[] {
  if (!rows.length) return rows;
  if (rows[0].ok === null) return rows.sort((a, b) => b.total - a.total);
  return rows.sort((a, b) => Number(b.ok) - Number(a.ok) || a.total - b.total);
}
