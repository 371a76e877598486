// A rules template from outside (a file, a save) as the editor could have written it. Its keys end
// up as property names of every sheet and in `data-p` paths, its colours in inline styles, and its
// lists in markup rebuilt on each keystroke: each of those gets only what it can take.
import type { RulesRow, RulesSystem } from '../model/campaign';
import { makeId } from '../common/assetKeys';
import { safeHexColor } from '../core/color';

export const NAME_MAX = 40;
export const DIE_MAX = 12;
export const INIT_MAX = 30;
export const ABBR_MAX = 4;
export const ROWS_MAX = 60;

const KEY_PATTERN = /^[A-Za-z0-9_-]{1,40}$/;
const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
/** Upper-case letters a formula may name; the multiplication sign sits inside À–Ý but is no letter. */
const NOT_ABBR_LETTER = /[^A-ZÀ-ÖØ-Ý]/g;

/** What an abbreviation keeps of typed text: upper-cased letters, at most four. */
export function cleanAbbreviation(text: string): string {
  return [...text.toUpperCase().replace(NOT_ABBR_LETTER, '')].slice(0, ABBR_MAX).join('');
}

/** Formulas are read without blanks: "1d20 + AGI" is stored as "1d20+AGI". */
export function withoutWhiteSpace(text: string): string {
  return text.replace(/\s+/g, '');
}

type ListName = 'stats' | 'vals' | 'skills' | 'res' | 'fields' | 'coins';

/** The fields each list's rows carry besides `key` and `label`. */
const ROW_FIELDS: Record<ListName, readonly ('abbr' | 'def' | 'stat' | 'color' | 'max')[]> = {
  stats: ['abbr', 'def'],
  vals: ['abbr', 'def'],
  skills: ['stat'],
  res: ['color', 'max'],
  fields: [],
  coins: [],
};

export const LIST_NAMES = Object.keys(ROW_FIELDS) as ListName[];

const isPlainRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function usableKey(key: unknown, taken: Set<string>): string {
  const ok = typeof key === 'string' && KEY_PATTERN.test(key) && !FORBIDDEN_KEYS.has(key) && !taken.has(key);
  const kept = ok ? key : makeId('k');
  taken.add(kept);
  return kept;
}

function cleanRow(raw: Record<string, unknown>, list: ListName, taken: Set<string>): RulesRow {
  const row: RulesRow = { key: usableKey(raw.key, taken) };
  if (typeof raw.label === 'string') row.label = raw.label;
  for (const field of ROW_FIELDS[list]) {
    const v = raw[field];
    if (field === 'abbr' && typeof v === 'string') row.abbr = cleanAbbreviation(v);
    else if (field === 'stat' && typeof v === 'string') row.stat = v;
    else if (field === 'color' && safeHexColor(v, '')) row.color = v as string;
    else if ((field === 'def' || field === 'max') && isFiniteNumber(v)) row[field] = v;
  }
  return row;
}

/** A list of rows, or nothing when the value is not a list of records. */
function cleanList(value: unknown, list: ListName): RulesRow[] | undefined {
  if (!Array.isArray(value) || !value.every(isPlainRecord)) return undefined;
  const taken = new Set<string>();
  return value.slice(0, ROWS_MAX).map((raw) => cleanRow(raw, list, taken));
}

function cleanText(value: unknown, max: number, squeeze = false): string | undefined {
  if (typeof value !== 'string') return undefined;
  return [...(squeeze ? withoutWhiteSpace(value) : value)].slice(0, max).join('');
}

/**
 * The template's known fields that are usable; every other field is left out, so that laying the
 * result over a default keeps the default's value there.
 */
export function cleanRulesSystem(raw: unknown): RulesSystem {
  const source = isPlainRecord(raw) ? raw : {};
  const system: RulesSystem = {};
  if (typeof source.id === 'string') system.id = source.id;
  const name = cleanText(source.name, NAME_MAX);
  if (name !== undefined) system.name = name;
  const die = cleanText(source.die, DIE_MAX, true);
  if (die !== undefined) system.die = die;
  const init = cleanText(source.init, INIT_MAX, true);
  if (init !== undefined) system.init = init;
  if (source.mode === 'add' || source.mode === 'under') system.mode = source.mode;
  if (source.statBonus === 'value' || source.statBonus === 'dnd') system.statBonus = source.statBonus;
  if (typeof source.attacks === 'boolean') system.attacks = source.attacks;
  for (const list of LIST_NAMES) {
    const rows = cleanList(source[list], list);
    if (rows) system[list] = rows;
  }
  if (system.skills) {
    const stats = new Set((system.stats ?? []).map((s) => s.key));
    for (const skill of system.skills) if (skill.stat && !stats.has(skill.stat)) skill.stat = '';
  }
  if (isPlainRecord(source.texts)) {
    const t = source.texts;
    const title = (v: unknown) => (typeof v === 'string' ? v : '');
    system.texts = { desc: title(t.desc), feats: title(t.feats), inv: title(t.inv), notes: title(t.notes) };
  }
  return system;
}
