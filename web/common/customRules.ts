// Sheets and numbers of a game master's own rules system.
import type { Attack, CustomSheet, Token } from '../model/token';
import type { RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';

/** What the rules readers take of the table: its rules template. */
export interface RulesTable {
  readonly system?: DeepReadonly<RulesSystem> | null;
}

/** Whether the table plays the built-in rules: no template, or one not marked custom. */
export function isDndRules(system: DeepReadonly<RulesSystem> | null | undefined): boolean {
  return !system || system.id !== 'custom';
}

/** The table's own rules system, or null while it plays D&D 5e. */
export function activeCustomSystem(table: RulesTable): RulesSystem | null {
  const system = table.system;
  return isDndRules(system) ? null : system!;
}

function numberOr0(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

function record(sheet: CustomSheet, key: string): Record<string, unknown> {
  const existing = sheet[key];
  if (existing && typeof existing === 'object' && !Array.isArray(existing)) return existing as Record<string, unknown>;
  const created: Record<string, unknown> = {};
  sheet[key] = created;
  return created;
}

const missing = (value: unknown) => value === null || value === undefined;

/** Fills what the system defines and the sheet lacks; present values never change. */
export function fillCustomSheet(sheet: CustomSheet, system: DeepReadonly<RulesSystem> | null | undefined): CustomSheet {
  record(sheet, 'coins');
  const fields = record(sheet, 'fields');
  const stats = record(sheet, 'stats');
  const skills = record(sheet, 'skills');
  const res = record(sheet, 'res');
  const vals = record(sheet, 'vals');
  if (!Array.isArray(sheet.attacks)) sheet.attacks = [];
  for (const v of system?.vals ?? []) if (missing(vals[v.key])) vals[v.key] = numberOr0(v.def);
  for (const f of system?.fields ?? []) if (missing(fields[f.key])) fields[f.key] = '';
  for (const s of system?.stats ?? []) if (missing(stats[s.key])) stats[s.key] = numberOr0(s.def);
  for (const s of system?.skills ?? []) if (missing(skills[s.key])) skills[s.key] = 0;
  for (const g of (system?.res ?? []).slice(1)) {
    if (missing(res[g.key])) res[g.key] = { v: numberOr0(g.max), max: numberOr0(g.max) };
  }
  return sheet;
}

export function newCustomSheet(system: DeepReadonly<RulesSystem> | null | undefined): CustomSheet {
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
export function newCustomAction(system: DeepReadonly<RulesSystem> | null | undefined): Attack {
  const firstStat = system?.stats?.[0]?.abbr;
  const roll = (system?.die || '1d20') + (firstStat ? `+${firstStat}` : '');
  return { name: 'Nouvelle action', roll, hit: 0, effect: '', dbonus: 0, type: '', desc: '' } as unknown as Attack;
}

function sheetNumber(sheet: CustomSheet | undefined, group: string, key: string): number {
  const values = sheet?.[group] as Record<string, unknown> | undefined;
  return numberOr0(values?.[key]);
}

export function customStatBonus(system: DeepReadonly<RulesSystem>, sheet: CustomSheet | undefined, key: string): number {
  const v = sheetNumber(sheet, 'stats', key);
  return system.statBonus === 'dnd' ? Math.floor((v - 10) / 2) : v;
}

export function customSkillValue(system: DeepReadonly<RulesSystem>, sheet: CustomSheet | undefined, key: string): number {
  const n = sheetNumber(sheet, 'skills', key);
  const linked = system.skills?.find((s) => s.key === key)?.stat;
  if (system.mode === 'under') return n !== 0 ? n : linked ? sheetNumber(sheet, 'stats', linked) : 0;
  return n + (linked ? customStatBonus(system, sheet, linked) : 0);
}

const LETTER = 'A-Za-zÀ-ÿ';

/** Replaces the system's abbreviations, as whole words, by the token's numbers. */
export function expandSystemAbbreviations(formula: string, token: Token, system: DeepReadonly<RulesSystem> | null): string {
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
