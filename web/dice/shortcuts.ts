// Roll shortcuts: named formulas of a character or of the game master, with the sheet's
// abbreviations replaced by the speaking token's numbers, rolled as one card of several parts.
import type { CharacterSheet } from '../characters/types';
import type { RollShortcut } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { escapeHtml, ownsToken, tokenById, type ReadonlyToken } from '../core/helpers';
import { session } from '../core/session';
import { state } from '../core/state';
import { activeCustomSystem, expandSystemAbbreviations } from '../characters/customRules';
import { proficiencyBonus, statModifier } from '../characters/sheetMath';
import { applyAdvantage, consumeAdvantage } from './advantage';
import { postChatMessage, recipientsAtRoll, showSystemLine } from './chatFeed';
import { animateDiceRoll } from './diceThrow';
import { chatChoices } from './feedState';
import { rollFormula } from './formula';
import { speakerFor } from './speakers';
import type { RolledDie, RollPart } from './types';

/** Whose list a shortcut lives in: a token's id, or "gm" for the game master's own. */
export type ShortcutOwner = number | 'gm';

export interface ListedShortcut {
  owner: ShortcutOwner;
  index: number;
  shortcut: DeepReadonly<RollShortcut>;
}

export const SHORTCUT_NAME_MAX = 24;
export const DEFAULT_SHORTCUT_NAME = 'Jet';
const DEFAULT_PART_LABEL = 'Total';
const LABELLED_PART = new RegExp(`^([^:]{1,${SHORTCUT_NAME_MAX}}):\\s*(\\S[\\s\\S]*)$`);

const ABBREVIATION = /@?(FOR|DEX|CON|INT|SAG|CHA|MAÎ|MAI|NIV)(?![A-Za-zÀ-ÿ])/gi;
const STAT_OF_ABBREVIATION: Record<string, 'for' | 'dex' | 'con' | 'int' | 'sag' | 'cha'> = {
  FOR: 'for',
  DEX: 'dex',
  CON: 'con',
  INT: 'int',
  SAG: 'sag',
  CHA: 'cha',
};

/** The parts of a shortcut's text: each with its label, or "Total" for a bare formula. */
export function shortcutParts(text: string): { label: string; formula: string }[] {
  return text
    .split(';')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => {
      const m = LABELLED_PART.exec(part);
      return m ? { label: m[1].trim(), formula: m[2] } : { label: DEFAULT_PART_LABEL, formula: part };
    });
}

function dndValue(word: string, sheet: DeepReadonly<CharacterSheet> | undefined): number {
  const upper = word.toUpperCase();
  if (upper === 'MAÎ' || upper === 'MAI') return proficiencyBonus(sheet);
  if (upper === 'NIV') {
    const level = Number(sheet?.level ?? NaN);
    return Number.isFinite(level) ? level : 1;
  }
  return statModifier(sheet?.stats?.[STAT_OF_ABBREVIATION[upper]]);
}

/**
 * The formula with the token's numbers in place of the abbreviations. A subtracted abbreviation
 * whose value is negative leaves two minus signs, which the formula grammar does not read: they
 * fold into a plus, as the custom rules' expansion does.
 */
export function expandShortcutFormula(formula: string, token: ReadonlyToken | undefined): string {
  if (!token) return formula;
  if (activeCustomSystem() || token.sheet?.kind === 'custom') return expandSystemAbbreviations(formula, token) || formula;
  const sheet = token.sheet as DeepReadonly<CharacterSheet> | undefined;
  return formula
    .replace(ABBREVIATION, (_match, word: string) => String(dndValue(word, sheet)))
    .replace(/\+\s*-/g, '-')
    .replace(/-\s*-/g, '+');
}

/** The token that speaks in the chat, when this user may roll for it. */
export function shortcutToken(): ReadonlyToken | undefined {
  const speaker = chatChoices.chatSpeaker;
  if (!/^\d+$/.test(speaker)) return undefined;
  const token = tokenById(Number(speaker));
  if (!token || (session.role === 'player' && !ownsToken(token))) return undefined;
  return token;
}

function sheetShortcuts(token: ReadonlyToken): readonly DeepReadonly<RollShortcut>[] {
  const macros = token.sheet?.macros;
  return Array.isArray(macros) ? macros : [];
}

export function listShortcuts(): ListedShortcut[] {
  const token = shortcutToken();
  const listed: ListedShortcut[] = token ? sheetShortcuts(token).map((shortcut, index) => ({ owner: token.id, index, shortcut })) : [];
  if (session.role !== 'player') {
    (state.gmMacros ?? []).forEach((shortcut, index) => listed.push({ owner: 'gm', index, shortcut }));
  }
  return listed;
}

export function findShortcut(owner: ShortcutOwner, index: number): DeepReadonly<RollShortcut> | undefined {
  if (owner === 'gm') return state.gmMacros?.[index];
  const token = tokenById(owner);
  return token ? sheetShortcuts(token)[index] : undefined;
}

export function runShortcut(owner: ShortcutOwner, index: number): void {
  const shortcut = findShortcut(owner, index);
  if (!shortcut) return;
  const gm = owner === 'gm';
  const token = gm ? shortcutToken() : tokenById(owner);
  const name = shortcut.name || DEFAULT_SHORTCUT_NAME;
  const parts: RollPart[] = [];
  const dice: RolledDie[] = [];
  let note = '';
  for (const [i, part] of shortcutParts(String(shortcut.f ?? '')).entries()) {
    let formula = expandShortcutFormula(part.formula, token);
    if (i === 0) {
      const rewritten = applyAdvantage(formula);
      if (rewritten) {
        formula = rewritten;
        note = consumeAdvantage();
      }
    }
    const r = rollFormula(formula);
    if (!r) {
      showSystemLine(`Raccourci « ${escapeHtml(name)} » : formule incomprise (${escapeHtml(part.formula)}).`);
      return;
    }
    parts.push({ label: part.label, total: r.total, dice: r.dice, nat: r.nat, detail: r.detail });
    dice.push(...r.dice);
  }
  if (!parts.length) return;
  const sp = speakerFor(gm ? chatChoices.chatSpeaker : owner);
  const recipients = recipientsAtRoll();
  animateDiceRoll(dice, () => {
    void postChatMessage({ type: 'roll', ...recipients, sp, title: name, note, parts });
  });
}
