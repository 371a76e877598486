// Whether a value still reads as the JSON text kept of it, told without writing the text again: on
// a large campaign, writing and comparing every token's and every wall's text at a save nobody
// described took longer than the rest of the publication.

const leftOut = (value: unknown): boolean => value === undefined || typeof value === 'function' || typeof value === 'symbol';

/**
 * Whether `JSON.stringify(value)` would read back as `copy` (a value `JSON.parse` made), keys in
 * any order. A value with its own `toJSON` is never taken as the same: its text must be written.
 */
export function sameAsJson(value: unknown, copy: unknown): boolean {
  if (leftOut(value)) return copy === null;
  if (typeof value === 'number') return Number.isFinite(value) ? value === copy : copy === null;
  if (value === null || typeof value !== 'object') return value === copy;
  if (typeof (value as { toJSON?: unknown }).toJSON === 'function' || copy === null || typeof copy !== 'object') return false;
  if (Array.isArray(value)) {
    if (!Array.isArray(copy) || copy.length !== value.length) return false;
    for (let at = 0; at < value.length; at++) if (!sameAsJson(value[at], copy[at])) return false;
    return true;
  }
  if (Array.isArray(copy)) return false;
  const fields = value as Record<string, unknown>;
  const kept = copy as Record<string, unknown>;
  let written = 0;
  for (const key in fields) {
    if (!Object.hasOwn(fields, key)) continue;
    const field = fields[key];
    if (leftOut(field)) continue;
    written++;
    if (!Object.hasOwn(kept, key) || !sameAsJson(field, kept[key])) return false;
  }
  for (const key in kept) if (Object.hasOwn(kept, key)) written--;
  return written === 0;
}
