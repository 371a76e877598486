// Sheets and numbers of a game master's own rules system.
import type { Attack, CustomSheet } from './types';
import type { ReadonlyToken } from '../core/helpers';
import { state } from '../core/state';
import type { RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';

/** A rules system as the table holds it: read, never changed in place. */
export type ReadonlyRulesSystem = DeepReadonly<RulesSystem>;

/** Whether the table plays the built-in rules: no template, or one not marked custom. */
export function isDndRules(system: ReadonlyRulesSystem | null | undefined = state.system): boolean {
  return !system || system.id !== 'custom';
}

/** The table's own rules system, or null while it plays D&D 5e. */
export function activeCustomSystem(): ReadonlyRulesSystem | null {
  const system = state.system;
  return isDndRules(system) ? null : system!;
}

function numberOr0(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

function record(sheet: CustomSheet, key: string): Record<string, unknown> {
  const existing = sheet[key];
  if (isGroup(existing)) return existing;
  const created: Record<string, unknown> = {};
  sheet[key] = created;
  return created;
}

const isGroup = (value: unknown): value is Record<string, unknown> => !!value && typeof value === 'object' && !Array.isArray(value);

const missing = (value: unknown) => value === null || value === undefined;

/** The groups of values every custom sheet holds, whatever its system defines. */
const CUSTOM_GROUPS = ['coins', 'fields', 'stats', 'skills', 'res', 'vals'] as const;

/** Each value the system puts on a sheet: its group, its key, and what a sheet without it starts with. */
function customDefaults(system: ReadonlyRulesSystem | null | undefined): [group: string, key: string, start: () => unknown][] {
  return [
    ...(system?.vals ?? []).map((v): [string, string, () => unknown] => ['vals', v.key, () => numberOr0(v.def)]),
    ...(system?.fields ?? []).map((f): [string, string, () => unknown] => ['fields', f.key, () => '']),
    ...(system?.stats ?? []).map((s): [string, string, () => unknown] => ['stats', s.key, () => numberOr0(s.def)]),
    ...(system?.skills ?? []).map((s): [string, string, () => unknown] => ['skills', s.key, () => 0]),
    ...(system?.res ?? []).slice(1).map((g): [string, string, () => unknown] => ['res', g.key, () => ({ v: numberOr0(g.max), max: numberOr0(g.max) })]),
  ];
}

/** Fills what the system defines and the sheet lacks; present values never change. */
export function fillCustomSheet(sheet: CustomSheet, system: ReadonlyRulesSystem | null | undefined): CustomSheet {
  for (const group of CUSTOM_GROUPS) record(sheet, group);
  if (!Array.isArray(sheet.attacks)) sheet.attacks = [];
  for (const [group, key, start] of customDefaults(system)) {
    const values = record(sheet, group);
    if (missing(values[key])) values[key] = start();
  }
  return sheet;
}

/** Whether `fillCustomSheet` would find nothing to add. */
export function customSheetFilled(sheet: DeepReadonly<CustomSheet>, system: ReadonlyRulesSystem | null | undefined): boolean {
  if (!CUSTOM_GROUPS.every((group) => isGroup(sheet[group])) || !Array.isArray(sheet.attacks)) return false;
  return customDefaults(system).every(([group, key]) => !missing((sheet[group] as Record<string, unknown>)[key]));
}

export function newCustomSheet(system: ReadonlyRulesSystem | null | undefined): CustomSheet {
  const sheet: CustomSheet = {
    kind: 'custom',
    fields: {},
    stats: {},
    skills: {},
    res: {},
    vals: {},
    attacks: [],
    desc: '',
    feats: '',
    inv: '',
    notes: '',
  };
  return fillCustomSheet(sheet, system);
}

/** A new action rolls the system's die plus its first stat. */
export function newCustomAction(system: ReadonlyRulesSystem | null | undefined): Attack {
  const firstStat = system?.stats?.[0]?.abbr;
  const roll = (system?.die || '1d20') + (firstStat ? `+${firstStat}` : '');
  return { name: 'Nouvelle action', roll, hit: 0, effect: '', dbonus: 0, type: '', desc: '' } as unknown as Attack;
}

function sheetNumber(sheet: DeepReadonly<CustomSheet> | undefined, group: string, key: string): number {
  const values = sheet?.[group] as Record<string, unknown> | undefined;
  return numberOr0(values?.[key]);
}

export function customStatBonus(system: ReadonlyRulesSystem, sheet: DeepReadonly<CustomSheet> | undefined, key: string): number {
  const v = sheetNumber(sheet, 'stats', key);
  return system.statBonus === 'dnd' ? Math.floor((v - 10) / 2) : v;
}

export function customSkillValue(system: ReadonlyRulesSystem, sheet: DeepReadonly<CustomSheet> | undefined, key: string): number {
  const n = sheetNumber(sheet, 'skills', key);
  const linked = system.skills?.find((s) => s.key === key)?.stat;
  if (system.mode === 'under') return n !== 0 ? n : linked ? sheetNumber(sheet, 'stats', linked) : 0;
  return n + (linked ? customStatBonus(system, sheet, linked) : 0);
}

const LETTER = 'A-Za-zÀ-ÿ';

/** Replaces the system's abbreviations, as whole words, by the token's numbers. */
export function expandSystemAbbreviations(formula: string, token: ReadonlyToken, system: ReadonlyRulesSystem | null = activeCustomSystem()): string {
  const text = String(formula ?? '').trim();
  if (!text || !system) return text;
  const sheet = token.sheet?.kind === 'custom' ? token.sheet : undefined;
  const entries = [
    ...(system.stats ?? []).map((s) => ({ abbr: s.abbr ?? '', value: customStatBonus(system, sheet, s.key) })),
    ...(system.vals ?? []).map((v) => ({ abbr: v.abbr ?? '', value: sheetNumber(sheet, 'vals', v.key) })),
  ].filter((e) => e.abbr);
  // A stable sort keeps stats before values among equal lengths.
  entries.sort((a, b) => b.abbr.length - a.abbr.length);
  let out = text;
  for (const { abbr, value } of entries) {
    const escaped = abbr.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    out = out.replace(new RegExp(`(?<![${LETTER}])${escaped}(?![${LETTER}])`, 'g'), String(value));
  }
  return out
    .replace(/\s+/g, '')
    .replace(/\+-/g, '-')
    .replace(/--/g, '+')
    .replace(/^\+/, '');
}
