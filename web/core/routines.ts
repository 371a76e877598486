// Routines that other modules wrap or provide later are called through this registry, never
// imported by their callers: the diagnostics time some of them, the effects aim after others,
// and each feature installs its real routine at start-up with `provideRoutine`.
//
// Each feature declares the routines it provides in its own `routines.ts`, merged into
// `Routines`, with what each does while nobody provides it; `web/fallbacks.ts` gathers those
// answers and start-up declares them before any feature installs. A permission routine that
// nobody provides answers `deny`.

/** The core's own routines; the features merge theirs into `Routines`. */
export interface CoreRoutines {
  /** Records the table, just serialized by the save, as an undo step. */
  recordUndoStep(serialized: string): void;
  /** Gives a table just shown and filled its theme and an undo history with nothing to undo. */
  enterTable(): void;
  /** Takes back the last step of a drawing still under way (a wall chain's corner); whether there was one. */
  undoPendingStep(): boolean;

  // Screens outside a table that the start-up router shows; the lobby takes them over later.
  landing(): void;
  showSignIn(message?: string): void;
  openAuthModal(mode: string, message?: string): void;
  routeLobby(): void;
  /** Fetches the code of those screens; the router waits for it before it shows one. */
  loadScreens(): Promise<void>;

  /** Whether an undo step or a stored version of this table still refers to the file under key. */
  isAssetKeyHeld(key: string): boolean;
}

export interface Routines extends CoreRoutines {}

export type RoutineName = keyof Routines;

export const NOOP = (): undefined => undefined;

/** The answer of a permission routine that nobody provides: a right not checked is not given. */
export const deny = (): false => false;

const CORE_FALLBACKS: CoreRoutines = {
  recordUndoStep: NOOP,
  enterTable: NOOP,
  undoPendingStep: () => false,
  landing: NOOP,
  showSignIn: NOOP,
  openAuthModal: NOOP,
  routeLobby: NOOP,
  loadScreens: () => Promise.resolve(),
  // Until undo and versions can answer, every file is held: a kept file only costs space.
  isAssetKeyHeld: () => true,
};

/** Complete once start-up has declared every feature's fallbacks (`declareFallbacks`). */
export const routines = { ...CORE_FALLBACKS } as Routines;

/** Sets what routines answer while nobody provides them; called before any feature installs. */
export function declareFallbacks(fallbacks: Partial<Routines>): void {
  Object.assign(routines, fallbacks);
}

/** What a wrapper set by `wrapProvidedRoutines` does to each routine provided after it. */
export type RoutineWrapper = (name: RoutineName, routine: unknown) => unknown;

let wrapProvided: RoutineWrapper | null = null;

/**
 * From now on every provided routine passes through `wrap` first: a routine provided after the
 * start-up (or wrapping the one there) is then wrapped like those installed before.
 */
export function wrapProvidedRoutines(wrap: RoutineWrapper): void {
  wrapProvided = wrap;
}

/** Installs a routine, or wraps or replaces the one already there (read it first from `routines`). */
export function provideRoutine<K extends RoutineName>(name: K, routine: Routines[K]): void {
  routines[name] = (wrapProvided ? wrapProvided(name, routine) : routine) as Routines[K];
}
