// Data files fetched on first need: what waits for one runs once when it comes.

/** The callbacks queued on each load, so that opening a tab again while its file comes queues nothing more. */
const waitingOn = new WeakMap<Promise<boolean>, Set<() => void>>();

/**
 * Runs `then` once `load` brings its data in (it resolves true), not if it fails; nothing to wait
 * for when `load` is null. Asked again for the same load, the same `then` still runs once.
 */
export function whenLoaded(load: Promise<boolean> | null, then: () => void): void {
  if (!load) return;
  let waiting = waitingOn.get(load);
  if (!waiting) {
    const queued = new Set<() => void>();
    waiting = queued;
    waitingOn.set(load, queued);
    void load.then((arrived) => {
      if (arrived) for (const run of queued) run();
    });
  }
  waiting.add(then);
}
