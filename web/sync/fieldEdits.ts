// A token's change as the fields that changed, never a whole copy: each edit names one place (a
// token field, or a place inside its sheet), its new value, and the number its author gave it.
// Applying edits leaves every other field as the receiver has it. Pure: no page, no table.
import { isRecord } from '../model/repair';
import type { Token } from '../model/token';
import { checkedFields } from './tokenFields';

/** One changed place of a token. Without `v` the place was removed (a sheet entry deleted). */
export interface FieldEdit {
  /** A token field, then keys inside the sheet: ["hp"], ["sheet", "notes"], ["sheet", "stats", "dex"]. */
  p: string[];
  v?: unknown;
  /** The author's number for it, growing with each edit; absent in the older whole-token form. */
  n?: number;
}

/** A sheet is compared this deep; below, a changed record travels whole. */
export const SHEET_DEPTH = 3;
/** Keys a path may never name: writing them would reach the objects' shared prototype. */
const FORBIDDEN_KEYS = new Set(['__proto__', 'prototype', 'constructor']);
const KEY_MAX = 80;

const sameValue = (a: unknown, b: unknown): boolean => a === b || JSON.stringify(a) === JSON.stringify(b);

function edit(p: string[], value: unknown): FieldEdit {
  return value === undefined ? { p } : { p, v: structuredClone(value) };
}

function recordEdits(prefix: string[], before: Record<string, unknown>, after: Record<string, unknown>, depth: number, out: FieldEdit[]): void {
  for (const key of new Set([...Object.keys(before), ...Object.keys(after)])) {
    const [a, b] = [before[key], after[key]];
    if (depth > 1 && isRecord(a) && isRecord(b) && !Array.isArray(a) && !Array.isArray(b)) recordEdits([...prefix, key], a, b, depth - 1, out);
    else if (!sameValue(a, b)) out.push(edit([...prefix, key], b));
  }
}

/** The edits that turn `before` into `after`, on the named fields only; the sheet key by key. */
export function tokenEdits(before: object, after: object, fields: readonly string[]): FieldEdit[] {
  const [was, now] = [before as Record<string, unknown>, after as Record<string, unknown>];
  const out: FieldEdit[] = [];
  for (const field of fields) {
    const [a, b] = [was[field], now[field]];
    if (field === 'sheet' && isRecord(a) && isRecord(b)) recordEdits(['sheet'], a, b, SHEET_DEPTH, out);
    else if (!sameValue(a, b)) out.push(edit([field], b));
  }
  return out;
}

/** Writes one edit into a token, making the records on its way when they are missing. */
export function applyEdit(token: object, { p, v }: FieldEdit): void {
  let at = token as Record<string, unknown>;
  for (const key of p.slice(0, -1)) {
    if (!isRecord(at[key]) || Array.isArray(at[key])) at[key] = {};
    at = at[key] as Record<string, unknown>;
  }
  const last = p[p.length - 1]!;
  if (v === undefined) delete at[last];
  else at[last] = structuredClone(v);
}

function isPath(value: unknown): value is string[] {
  return (
    Array.isArray(value) &&
    value.length >= 1 &&
    value.length <= SHEET_DEPTH + 1 &&
    value.every((key) => typeof key === 'string' && key !== '' && key.length <= KEY_MAX && !FORBIDDEN_KEYS.has(key))
  );
}

/**
 * A peer's edits, each checked on its own: a token field among `fields` with a usable value, or
 * a place inside the sheet (the sheet repair brings its shape in line once in place). Anything
 * else is dropped, and only that edit.
 */
export function checkedEdits(raw: unknown, fields: readonly string[]): FieldEdit[] {
  if (!Array.isArray(raw)) return [];
  const out: FieldEdit[] = [];
  for (const item of raw) {
    if (!isRecord(item) || !isPath(item.p) || !fields.includes(item.p[0]!)) continue;
    const n = typeof item.n === 'number' && Number.isFinite(item.n) ? item.n : undefined;
    const numbered = (e: FieldEdit): FieldEdit => (n === undefined ? e : { ...e, n });
    if (item.p.length > 1) {
      if (item.p[0] === 'sheet') out.push(numbered(edit(item.p, item.v)));
      continue;
    }
    const field = item.p[0]!;
    const checked = checkedFields({ [field]: item.v }, [field]) as Record<string, unknown>;
    if (Object.hasOwn(checked, field)) out.push(numbered({ p: [field], v: checked[field] }));
  }
  return out;
}

/** The older whole-token form (a copy of every field): each usable field becomes an edit. */
export function wholeCopyEdits(copy: Record<string, unknown>, fields: readonly string[]): FieldEdit[] {
  const checked = checkedFields(copy, fields) as Partial<Token> & Record<string, unknown>;
  return Object.keys(checked).map((field) => ({ p: [field], v: checked[field] }));
}

/** A peer's copy of one token in either form: `set` holds edits; without it, the whole-token form. */
export function copyEdits(copy: Record<string, unknown>, fields: readonly string[]): FieldEdit[] {
  return Object.hasOwn(copy, 'set') ? checkedEdits(copy.set, fields) : wholeCopyEdits(copy, fields);
}

/** Whether any edit reaches into the sheet: the table's rules then repair it once in place. */
export function touchesSheet(edits: readonly FieldEdit[]): boolean {
  return edits.some((e) => e.p[0] === 'sheet');
}
