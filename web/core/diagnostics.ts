// Performance diagnostics: the hot routines of the registry are timed, every animation frame is
// sampled, and Ctrl+Shift+F shows what they cost. The timing stays on whether or not the panel
// is ever shown, so that opening it during a slow moment already has the numbers; the panel's own
// code comes when it is first asked for.
import { lateModule } from './late-modules';
import { provideRoutine, routines, wrapProvidedRoutines, type RoutineName } from './routines';

export interface RoutineCost {
  n: number;
  /** Total milliseconds. */
  tot: number;
  /** Longest call, milliseconds. */
  max: number;
}

export interface Diagnostics {
  on: boolean;
  /** The last frame intervals, milliseconds. */
  frames: number[];
  worst: number;
  worstAt: number;
  cost: Record<string, RoutineCost>;
  el: HTMLElement | null;
  /** Time of the previous animation frame; 0 before the first. */
  last: number;
}

export const diagnostics: Diagnostics = { on: false, frames: [], worst: 0, worstAt: 0, cost: {}, el: null, last: 0 };

/** The routines whose cost the panel shows, with their labels. */
export const TIMED_ROUTINES: readonly (readonly [RoutineName, string])[] = [
  ['buildFog', 'Brouillard'],
  ['renderSide', 'Panneau de droite'],
  ['renderCombatBar', 'Barre de combat'],
  ['applyRemoteState', 'Mise à jour reçue'],
  ['doSave', 'Enregistrement'],
  ['renderFeed', 'Discussion'],
  ['renderSheet', 'Fiche'],
  ['drawVfx', 'Effets visuels'],
  ['drawTokenEffectsUnder', 'Effets de jetons'],
];

const FRAME_COUNT = 300;
/** A longer gap is a page that was away (hidden, asleep), not a slow frame. */
const FRAME_GAP_MS = 2000;
const WORST_KEPT_MS = 10_000;
const REDRAW_MS = 1000;

const timedWrappers = new WeakSet<object>();
/**
 * Whether a wrapper of each label is running: a timed routine that calls another wrapper of its
 * label (one provided over it, or itself) counts once.
 */
const running: Record<string, boolean> = {};

function addCost(label: string, ms: number): void {
  const entry = (diagnostics.cost[label] ??= { n: 0, tot: 0, max: 0 });
  entry.n += 1;
  entry.tot += ms;
  if (ms > entry.max) entry.max = ms;
}

function timedRoutine<F extends (...args: never[]) => unknown>(label: string, routine: F): F {
  if (timedWrappers.has(routine)) return routine;
  running[label] ??= false;
  // `arguments` rather than a rest parameter: per-frame routines go through here, and it spares
  // an array per call.
  const wrapper = function (this: unknown): unknown {
    const args = arguments as unknown as Parameters<F>;
    if (running[label]) return routine.apply(this, args);
    running[label] = true;
    const start = performance.now();
    try {
      return routine.apply(this, args);
    } finally {
      running[label] = false;
      addCost(label, performance.now() - start);
    }
  } as F;
  timedWrappers.add(wrapper);
  return wrapper;
}

/** Replaces the reference by a timed wrapper of what it holds; anything but a function stays. */
export function timeFunction<F>(label: string, get: () => F, set: (routine: F) => void): void {
  const routine = get();
  if (typeof routine === 'function') set(timedRoutine(label, routine as (...args: never[]) => unknown) as F);
}

/**
 * Times the routines already provided, and every routine provided later under a timed name, so
 * that the order in which features install does not matter.
 */
export function installTimingWrappers(): void {
  const labels = new Map<string, string>(TIMED_ROUTINES);
  for (const [name, label] of TIMED_ROUTINES) {
    timeFunction(label, () => routines[name], (routine) => provideRoutine(name, routine));
  }
  wrapProvidedRoutines((name, routine) => {
    const label = labels.get(name);
    return label && typeof routine === 'function' ? timedRoutine(label, routine as (...args: never[]) => unknown) : routine;
  });
}

/** One animation frame at `time`: its interval joins the samples when the page was there to draw it. */
export function sampleFrame(d: Diagnostics, time: number, visible: boolean): void {
  if (d.last) {
    const dt = time - d.last;
    if (visible && dt < FRAME_GAP_MS) {
      d.frames.push(dt);
      if (d.frames.length > FRAME_COUNT) d.frames.shift();
      if (dt > d.worst || time - d.worstAt > WORST_KEPT_MS) {
        d.worst = dt;
        d.worstAt = time;
      }
    }
  }
  d.last = time;
}

/** The frame sampler, the panel's redraw and its key; from start-up, for the page's life. */
export function startDiagnostics(): void {
  const sample = (time: number) => {
    sampleFrame(diagnostics, time, document.visibilityState === 'visible');
    requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
  let panel: typeof import('./diagnosticsPanel') | null = null;
  const loadPanel = lateModule(
    () => import('./diagnosticsPanel'),
    (module) => (panel = module),
  );
  setInterval(() => panel?.renderDiagnostics(), REDRAW_MS);
  window.addEventListener('keydown', (e) => {
    if (!e.ctrlKey || !e.shiftKey || (e.key !== 'F' && e.key !== 'f')) return;
    e.preventDefault();
    loadPanel().then(
      (module) => module.toggleDiagnostics(),
      (err: unknown) => console.error('Panneau de diagnostic indisponible', err),
    );
  });
}
