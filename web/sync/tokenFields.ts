// Token fields copied from another participant's copy (a player's "mine", a stored sheet row):
// only the named fields, each checked on its own, so one bad value costs that field and nothing
// else. Pure: no page, no table.
import { parseColor } from '../core/color';
import { dictOf, flag, inRange, isRecord, listOf, number, record, text, type Repairer } from '../model/repair';
import type { Token } from '../model/token';

export const NAME_MAX = 60;

const SIZE_MIN = 0.2;
const SIZE_MAX = 100;
const ALPHA_MIN = 0.15;

const hex = (channel: number) => channel.toString(16).padStart(2, '0');

/** Any colour text a peer sends becomes the "#rrggbb" form every reader expects. */
const colour: Repairer = (v) => (typeof v === 'string' ? '#' + parseColor(v).map(hex).join('') : undefined);
const name: Repairer = (v) => (typeof v === 'string' ? v.slice(0, NAME_MAX) : undefined);
const texts = listOf(text);
/** A list holding anything but texts is refused whole rather than silently shortened. */
const textList: Repairer = (v) => (Array.isArray(v) && v.every((item) => typeof item === 'string') ? texts(v) : undefined);
const crop = record({ sx: [number, 'drop'], sy: [number, 'drop'], sw: [number, 'drop'] });
/** The sheet's inner shape is brought in line by the sheet repair once it is in place. */
const sheet: Repairer = (v) => (isRecord(v) ? structuredClone(v) : undefined);

const FIELD_CHECKS: Readonly<Record<string, Repairer>> = {
  x: number,
  y: number,
  hp: number,
  max: number,
  thp: number,
  init: number,
  rot: number,
  size: inRange(SIZE_MIN, SIZE_MAX),
  alpha: inRange(ALPHA_MIN, 1),
  auraR: inRange(0, Infinity),
  frameK: number,
  dead: flag,
  conds: textList,
  condT: dictOf(number),
  fx: textList,
  img: text,
  imgSrc: text,
  frame: text,
  crop,
  name,
  color: colour,
  auraC: colour,
  sheet,
};

/**
 * The fields of `fields` that the source holds with a usable value, each checked; a field
 * without a check is never taken. Empty when none is usable: the token then stays as it is.
 */
export function checkedFields(source: Record<string, unknown>, fields: readonly string[]): Partial<Token> {
  const out: Record<string, unknown> = {};
  for (const field of fields) {
    const check = FIELD_CHECKS[field];
    if (!check || !Object.hasOwn(source, field)) continue;
    const value = check(source[field]);
    if (value !== undefined) out[field] = value;
  }
  return out;
}

/** A token id as peers and rows carry it: a whole number, never a text. */
export function isTokenId(value: unknown): value is number {
  return Number.isSafeInteger(value);
}
