// Browser tests put an object under this global before the page loads, to stand in for the
// backend and to read the table. Read once at start-up; absent in normal use, where it changes
// nothing (a script able to set it before load could do anything anyway).
import { requestBoardFrame } from './board-frames';

const TEST_SEAM_GLOBAL = '__tbTest';

export interface TestSeam {
  /** A stand-in for the backend client, with the delays the test chose. */
  backend?: unknown;
  /** Receives the table state. */
  state?: unknown;
  /** Receives the interface state (view, modes), for tests that read the board's pixels. */
  ui?: unknown;
  /** Receives the session, for tests that play a role the router would give. */
  session?: unknown;
  /** Receives the routine registry, for benchmarks that time one routine of the page. */
  routines?: unknown;
  /** Receives the sound engine, for tests that follow what the page plays. */
  sound?: unknown;
}

export const testSeam: TestSeam | undefined = (window as unknown as Record<string, TestSeam | undefined>)[TEST_SEAM_GLOBAL];

/** The object as a test sees it: a property it sets draws the board at the next frame. */
export function drawingOnWrite<T extends object>(target: T): T {
  return new Proxy(target, {
    set(object, key, value) {
      requestBoardFrame();
      return Reflect.set(object, key, value);
    },
  });
}
