// Field repairers for untrusted records: each returns the value when it is usable, a repaired
// copy when it can be, or undefined when it must go. None mutates its input, none throws.

export type Raw = Record<string, unknown>;
export type Repairer = (value: unknown) => unknown;
/** An optional field goes when unusable; a required one takes its fallback, or 'drop' drops the record. */
export type Field = Repairer | [Repairer, (() => unknown) | 'drop'];
export type Shape = Record<string, Field>;

/** The one key whose assignment changes an object's prototype. */
const PROTO_KEY = '__proto__';

export function isRecord(value: unknown): value is Raw {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

/** A shallow copy of the record's own fields, without the prototype key. */
export function ownFields(raw: Raw): Raw {
  const copy: Raw = {};
  for (const key of Object.keys(raw)) if (key !== PROTO_KEY) copy[key] = raw[key];
  return copy;
}

export const number: Repairer = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
export const integer: Repairer = (v) => (Number.isInteger(v) ? v : undefined);
export const text: Repairer = (v) => (typeof v === 'string' ? v : undefined);
export const flag: Repairer = (v) => (typeof v === 'boolean' ? v : undefined);
/** An object kept as it is: its readers own its inner shape. */
export const object: Repairer = (v) => (isRecord(v) ? v : undefined);

export function oneOf(...values: unknown[]): Repairer {
  return (v) => (values.includes(v) ? v : undefined);
}

export function inRange(min: number, max: number, repair: Repairer = number): Repairer {
  return (v) => {
    const value = repair(v);
    return typeof value === 'number' && value >= min && value <= max ? value : undefined;
  };
}

export function either(...repairs: Repairer[]): Repairer {
  return (v) => {
    for (const repair of repairs) {
      const value = repair(v);
      if (value !== undefined) return value;
    }
    return undefined;
  };
}

export function nullable(repair: Repairer): Repairer {
  return (v) => (v === null ? null : repair(v));
}

/** A list keeping only its usable items. */
export function listOf(item: Repairer): Repairer {
  return (v) => {
    if (!Array.isArray(v)) return undefined;
    const list: unknown[] = [];
    for (const entry of v) {
      const value = item(entry);
      if (value !== undefined) list.push(value);
    }
    return list;
  };
}

/** A dictionary keeping only its usable values. */
export function dictOf(item: Repairer): Repairer {
  return (v) => {
    if (!isRecord(v)) return undefined;
    const dict: Raw = {};
    for (const key of Object.keys(v)) {
      if (key === PROTO_KEY) continue;
      const value = item(v[key]);
      if (value !== undefined) dict[key] = value;
    }
    return dict;
  };
}

/** Fields the shape does not name are kept as they are. */
export function repairRecord(raw: Raw, shape: Shape): Raw | undefined {
  const out = ownFields(raw);
  for (const key of Object.keys(shape)) {
    const field = shape[key];
    const [repair, fallback] = typeof field === 'function' ? [field, undefined] : field;
    const value = Object.hasOwn(raw, key) ? repair(raw[key]) : undefined;
    if (value !== undefined) out[key] = value;
    else if (fallback === 'drop') return undefined;
    else if (fallback) out[key] = fallback();
    else delete out[key];
  }
  return out;
}

export function record(shape: Shape): Repairer {
  return (v) => (isRecord(v) ? repairRecord(v, shape) : undefined);
}
