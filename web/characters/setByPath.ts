// The binding of every sheet input (data-p) and of the rules editor: a dotted path into a record.

/** Steps that would reach the prototype chain instead of the record's own data. */
const FORBIDDEN_STEPS = new Set(['__proto__', 'constructor', 'prototype']);

/**
 * Walks the dotted path, creating an empty object for each missing step, and sets the last key.
 * A path with a forbidden step changes nothing and returns false: paths come from markup that a
 * peer's sheet may have shaped.
 */
/** Whether `setByPath` takes the path: none of its steps reaches the prototype chain. */
export function isSafePath(path: string): boolean {
  return !String(path)
    .split('.')
    .some((s) => FORBIDDEN_STEPS.has(s));
}

export function setByPath(target: object, path: string, value: unknown): boolean {
  if (!isSafePath(path)) return false;
  const steps = String(path).split('.');
  let node = target as Record<string, unknown>;
  for (const step of steps.slice(0, -1)) {
    const next = node[step];
    if (next === null || next === undefined || typeof next !== 'object') {
      const created: Record<string, unknown> = {};
      node[step] = created;
      node = created;
    } else {
      node = next as Record<string, unknown>;
    }
  }
  node[steps[steps.length - 1]] = value;
  return true;
}
