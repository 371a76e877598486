// Checks of the values a chat line read back from storage or a peer is rebuilt from: each gives
// the value as the feed may use it, or null (false) when it cannot be read as one.
import type { RolledDie, RollPart, Speaker, TargetResult } from './types';

export type Fields = Record<string, unknown>;

export function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function isText(value: unknown): value is string {
  return typeof value === 'string';
}

/** A posting time names the line and the next ones count on from it, so it has to stay exact. */
export function isPostTime(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 0;
}

function isNumberOrNull(value: unknown): value is number | null {
  return value === null || isNumber(value);
}

/** Every element read by `read`, or null when one of them cannot be. */
export function listOf<T>(value: unknown, read: (item: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) return null;
  const out: T[] = [];
  for (const item of value) {
    const entry = read(item);
    if (entry === null) return null;
    out.push(entry);
  }
  return out;
}

function readDie(value: unknown): RolledDie | null {
  if (!isFields(value) || !isNumber(value.f) || !isNumber(value.v)) return null;
  if (value.kept !== undefined && typeof value.kept !== 'boolean') return null;
  return { f: value.f, v: value.v, kept: value.kept !== false };
}

export function readPart(value: unknown): RollPart | null {
  if (!isFields(value) || !isText(value.label) || !isNumber(value.total) || !isNumberOrNull(value.nat) || !isText(value.detail)) return null;
  const dice = listOf(value.dice, readDie);
  return dice && { label: value.label, total: value.total, dice, nat: value.nat, detail: value.detail };
}

export function readSpeaker(value: unknown): Speaker | null {
  if (!isFields(value) || !isNumberOrNull(value.sid) || !isText(value.name) || !isText(value.color)) return null;
  return { sid: value.sid, name: value.name, color: value.color };
}

export function readTarget(value: unknown): TargetResult | null {
  if (!isFields(value) || !isNumber(value.id) || !isText(value.n)) return null;
  if (value.hit !== null && typeof value.hit !== 'boolean') return null;
  if (value.crit !== undefined && typeof value.crit !== 'boolean') return null;
  return { id: value.id, n: value.n, hit: value.hit, ...(value.crit !== undefined ? { crit: value.crit } : {}) };
}

export function readGroupRow(value: unknown): Fields | null {
  if (!isFields(value) || !isNumber(value.sid) || !isText(value.name) || !isText(value.color)) return null;
  if (!isNumber(value.total) || !isNumberOrNull(value.nat) || !isText(value.detail)) return null;
  if (value.ok !== undefined && value.ok !== null && typeof value.ok !== 'boolean') return null;
  const { sid, name, color, total, nat, detail, ok } = value;
  return { sid, name, color, total, nat, detail, ok: ok ?? null };
}
