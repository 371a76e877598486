// The table as every module but its one write path sees it: nothing in it can be assigned,
// pushed or deleted, so a change that skips the path does not compile.

/** `T` with every field and every list, at any depth, read-only. */
export type DeepReadonly<T> = T extends (...args: never[]) => unknown
  ? T
  : T extends readonly (infer Item)[]
    ? readonly DeepReadonly<Item>[]
    : T extends object
      ? { readonly [K in keyof T]: DeepReadonly<T[K]> }
      : T;

/** A deep copy of a read-only value: the copy belongs to nobody, so it may be changed. */
export function writableCopy<T>(value: DeepReadonly<T>): T {
  return structuredClone(value) as T;
}
