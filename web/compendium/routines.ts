// What the compendium provides to the other features, and what each answers until it installs.

export interface CompendiumRoutines {
  /** The nearest place around (x, y) where a token of this size overlaps no other; (x, y) itself until provided. */
  findFreeSpot(x: number, y: number, size: number): { x: number; y: number };
}

declare module '../core/routines' {
  interface Routines extends CompendiumRoutines {}
}

export const COMPENDIUM_FALLBACKS: CompendiumRoutines = {
  findFreeSpot: (x, y) => ({ x, y }),
};
