// The one dice evaluator: reads a free formula (2d6+3, 4d6kh3, 1d20+5), rolls it and accounts
// for every die. Pure apart from drawing random numbers; callers word their own failures.
import { rollDie } from '../core/helpers';
import type { DiceRollResult, RolledDie } from './types';

export const MAX_DICE_PER_TERM = 100;
export const MAX_FACES = 1000;
const MINUS_SIGN = '\u2212';

interface DiceTerm {
  kind: 'dice';
  negative: boolean;
  count: number;
  /** The count written, above `count` when it was cut to what one roll throws. */
  asked: number;
  faces: number;
  keep: { high: boolean; n: number; written: string } | null;
}

interface ConstantTerm {
  kind: 'const';
  negative: boolean;
  value: number;
  written: string;
}

type Term = DiceTerm | ConstantTerm;

const DICE_TERM = /^(\d*)d(\d+)(?:(k[hl])(\d+))?/;
const CONSTANT_TERM = /^\d+/;

/** The terms of a normalised formula, or null when any of it cannot be read or is out of range. */
function parseTerms(text: string): Term[] | null {
  const terms: Term[] = [];
  let pos = 0;
  while (pos < text.length) {
    let negative = false;
    if (text[pos] === '+' || text[pos] === '-') {
      negative = text[pos] === '-';
      pos += 1;
    }
    const rest = text.slice(pos);
    const dice = DICE_TERM.exec(rest);
    if (dice) {
      const count = dice[1] === '' ? 1 : Number(dice[1]);
      const faces = Number(dice[2]);
      if (count === 0 || faces === 0 || faces > MAX_FACES) return null;
      const keep = dice[3] ? { high: dice[3] === 'kh', n: Number(dice[4]), written: dice[3] + dice[4] } : null;
      terms.push({ kind: 'dice', negative, count: Math.min(count, MAX_DICE_PER_TERM), asked: count, faces, keep });
      pos += dice[0].length;
      continue;
    }
    const constant = CONSTANT_TERM.exec(rest);
    if (!constant) return null;
    const value = Number(constant[0]);
    // Beyond this the sum stops being exact and may become Infinity in a stored row.
    if (!Number.isSafeInteger(value)) return null;
    terms.push({ kind: 'const', negative, value, written: constant[0] });
    pos += constant[0].length;
  }
  return terms;
}

/** Which dice of a term stay: by value, ties in rolling order, the first `keep.n` of that order. */
function keptFlags(values: number[], keep: DiceTerm['keep']): boolean[] {
  if (!keep) return values.map(() => true);
  const order = values.map((v, i) => ({ v, i })).sort((a, b) => (keep.high ? b.v - a.v : a.v - b.v));
  const kept = values.map(() => false);
  for (const { i } of order.slice(0, keep.n)) kept[i] = true;
  return kept;
}

export function rollFormula(formula: string): DiceRollResult | null {
  const text = String(formula ?? '').replace(/\s+/g, '').toLowerCase();
  if (!text) return null;
  const terms = parseTerms(text);
  if (!terms) return null;
  let total = 0;
  let nat: number | null = null;
  const dice: RolledDie[] = [];
  const pieces: string[] = [];
  let capped = false;
  const rolled: string[] = [];
  for (const term of terms) {
    const written = term.kind === 'const' ? term.written : `${term.count}d${term.faces}${term.keep?.written ?? ''}`;
    rolled.push(`${term.negative ? '-' : rolled.length ? '+' : ''}${written}`);
    if (term.kind === 'dice' && term.asked > term.count) capped = true;
    const sign = term.negative ? -1 : 1;
    if (term.kind === 'const') {
      total += sign * term.value;
      pieces.push(`${term.negative ? MINUS_SIGN : '+'} ${term.written}`);
      continue;
    }
    const values = Array.from({ length: term.count }, () => rollDie(term.faces));
    const kept = keptFlags(values, term.keep);
    const keptValues = values.filter((_, i) => kept[i]);
    total += sign * keptValues.reduce((sum, v) => sum + v, 0);
    values.forEach((v, i) => dice.push({ f: term.faces, v, kept: kept[i] }));
    if (term.faces === 20 && keptValues.length === 1 && nat === null) nat = keptValues[0];
    const prefix = term.negative ? `${MINUS_SIGN} ` : pieces.length ? '+ ' : '';
    const shown = values.map((v, i) => (kept[i] ? String(v) : `(${v})`)).join(', ');
    pieces.push(`${prefix}${term.count}d${term.faces}${term.keep?.written ?? ''} [${shown}]`);
  }
  const result: DiceRollResult = { total, detail: pieces.join(' '), nat, dice };
  if (capped) result.capped = rolled.join('');
  return result;
}

