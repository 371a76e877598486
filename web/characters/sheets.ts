// Keeps each token's sheet in step with the table's rules, parking the other mode's sheet.
import type { CharacterSheet, CustomSheet, Token } from './types';
import { escapeHtml, type ReadonlyToken } from '../core/helpers';
import { SAMPLE_SHEETS, newDndSheet } from './samples';
import { statModifier } from './sheetMath';
import { DAMAGE_TYPES } from './rules';
import { activeCustomSystem, customSheetFilled, fillCustomSheet, newCustomSheet } from './customRules';
import { isRecord } from '../model/repair';
import { writableCopy } from '../model/readonly';

function isCustomSheet<T extends { kind?: unknown }>(sheet: T | undefined): sheet is T & { kind: 'custom' } {
  return !!sheet && typeof sheet === 'object' && sheet.kind === 'custom';
}

/** A token that already has a sheet keeps it exactly as it is. */
export function ensureDndSheet(token: Token): Token {
  if (token.sheet) return token;
  const sample = Object.hasOwn(SAMPLE_SHEETS, token.name) ? SAMPLE_SHEETS[token.name] : null;
  const sheet: CharacterSheet = sample ? structuredClone(sample) : newDndSheet();
  token.sheet = sheet;
  keepInitiativeInStep(token);
  return token;
}

/** Under D&D a token's initiative modifier is its sheet's DEX modifier, kept so as the sheet is edited. */
export function keepInitiativeInStep(token: Token): void {
  const sheet = token.sheet;
  if (sheet && !isCustomSheet(sheet)) token.init = statModifier(sheet.stats?.dex);
}

/** The sheet's lists whose entries every view reads as records. */
const RECORD_LISTS = ['attacks', 'items', 'abil'] as const;

const hasBrokenEntries = (list: unknown): list is unknown[] => Array.isArray(list) && !list.every(isRecord);

/** A file or a peer may hold a list with holes (null, numbers): those entries are dropped, the rest kept. */
function dropBrokenEntries(sheet: unknown): void {
  if (!isRecord(sheet)) return;
  for (const key of RECORD_LISTS) {
    const list = sheet[key];
    if (hasBrokenEntries(list)) sheet[key] = list.filter(isRecord);
  }
}

export function normalizeSheet(token: Token): Token {
  dropBrokenEntries(token.sheet);
  const system = activeCustomSystem();
  if (!system) {
    if (isCustomSheet(token.sheet)) {
      token.sheetCustom = token.sheet;
      if (token.sheetDnd) token.sheet = token.sheetDnd;
      else delete token.sheet;
      delete token.sheetDnd;
    } else if (!token.sheet && token.sheetDnd) {
      // A record that lost its active sheet but kept the parked one gets it back rather than a blank.
      token.sheet = token.sheetDnd;
      delete token.sheetDnd;
    }
    return ensureDndSheet(token);
  }
  if (!isCustomSheet(token.sheet)) {
    if (token.sheet) token.sheetDnd = token.sheet;
    token.sheet = isCustomSheet(token.sheetCustom) ? token.sheetCustom : newCustomSheet(system);
    delete token.sheetCustom;
  }
  fillCustomSheet(token.sheet as CustomSheet, system);
  return token;
}

/** Whether `normalizeSheet` would leave the token as it is. */
function sheetInStep(token: ReadonlyToken): boolean {
  const sheet = token.sheet;
  const system = activeCustomSystem();
  if (!sheet || isCustomSheet(sheet) !== !!system || RECORD_LISTS.some((key) => hasBrokenEntries(sheet[key]))) return false;
  return !isCustomSheet(sheet) || customSheetFilled(sheet, system);
}

/**
 * The token as its sheet shows under the table's rules: itself, or a repaired copy when its sheet
 * is not in step (a view draws; only the table's write path changes a token).
 */
export function shownSheetToken(token: ReadonlyToken): ReadonlyToken {
  return sheetInStep(token) ? token : normalizeSheet(writableCopy<Token>(token));
}

export function sheetSubtitle(token: ReadonlyToken): string {
  const sheet = token.sheet;
  if (isCustomSheet(sheet)) {
    const fields = (sheet.fields ?? {}) as Record<string, unknown>;
    const defs = (activeCustomSystem()?.fields ?? []).slice(0, 2);
    return defs
      .map((f) => String(fields[f.key] ?? '').trim())
      .filter(Boolean)
      .join(' · ');
  }
  if (!sheet) return '';
  const cls = String(sheet.cls ?? '').trim();
  const classLevel = cls ? `${cls} ${sheet.level ?? ''}`.trim() : '';
  return [classLevel, String(sheet.race ?? '').trim()].filter(Boolean).join(' · ');
}

const capitalise = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function damageTypeSelectHtml(path: string, current: string): string {
  const value = current ?? '';
  const option = (v: string, label: string) =>
    `<option value="${escapeHtml(v)}"${v === value ? ' selected' : ''}>${escapeHtml(label)}</option>`;
  const options = [option('', 'Aucun / effet'), ...DAMAGE_TYPES.map((t) => option(t, capitalise(t)))];
  if (value && !DAMAGE_TYPES.includes(value)) options.push(option(value, value));
  return `<label>Type de dégâts <select data-p="${escapeHtml(path)}">${options.join('')}</select></label>`;
}
