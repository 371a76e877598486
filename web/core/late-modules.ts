// Features whose code a first paint does not need come as files of their own, fetched when first
// reached. Their routines still answer from the first call: until the module is in, each one
// fetches it and hands the call on to the module's own.
import { provideRoutine, type RoutineName, type Routines } from './routines';

/**
 * Fetches `load` once and runs `install`, if any, on what it gives; a failed fetch is tried again
 * at the next need.
 */
export function lateModule<M>(load: () => Promise<M>, install?: (module: M) => void): () => Promise<M> {
  let pending: Promise<M> | undefined;
  return () => {
    pending ??= load().then(
      (module) => {
        install?.(module);
        return module;
      },
      (error: unknown) => {
        pending = undefined;
        throw error;
      },
    );
    return pending;
  };
}

/**
 * Provides each named routine as one that waits for `routinesOf` (the late module's own routines)
 * and calls its namesake: a routine whose callers use no answer, or await it.
 */
export function forwardRoutines<K extends RoutineName>(names: readonly K[], routinesOf: () => Promise<Pick<Routines, K>>): void {
  for (const name of names) {
    const forward = (...args: unknown[]) => routinesOf().then((own) => (own[name] as (...values: unknown[]) => unknown)(...args));
    provideRoutine(name, forward as Routines[K]);
  }
}
