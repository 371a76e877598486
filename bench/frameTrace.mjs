// The page's frames as Chromium's own trace tells them: for each frame the main thread began, the
// processor time the main thread spent on it (its tasks since the previous frame, input and timers
// included) and whether it drew anything (a canvas handed to the compositor). Thread time, not wall
// time: on a loaded machine a frame's wall time counts the moments the thread waited its turn.

const CATEGORIES = ['toplevel', 'cc', 'blink', 'devtools.timeline'];
const TASK = 'ThreadControllerImpl::RunTask';
const FRAME = 'ProxyMain::BeginMainFrame';
const CANVAS_SHOWN = 'Canvas2DResourceProvider::ProduceCanvasResource';

export async function startFrameTrace(browser, page) {
  await browser.startTracing(page, { categories: CATEGORIES });
}

/**
 * Stops the trace; the frames in it, each `{ cpu, wall, drawn }` in milliseconds, with the
 * span the frames cover in seconds.
 */
export async function stopFrameTrace(browser) {
  const { traceEvents } = JSON.parse((await browser.stopTracing()).toString());
  const main = traceEvents.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  if (!main) return { frames: [], seconds: 0 };
  const own = traceEvents.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X').sort((a, b) => a.ts - b.ts);
  const tasks = own.filter((e) => e.name === TASK);
  const frames = own.filter((e) => e.name === FRAME);
  const shown = own.filter((e) => e.name === CANVAS_SHOWN).map((e) => e.ts);
  const result = [];
  let t = 0;
  let since = -Infinity;
  for (const frame of frames) {
    const end = frame.ts + frame.dur;
    let cpu = 0;
    let wall = 0;
    // Every task that ended after the previous frame, up to the one holding this frame.
    for (; t < tasks.length && tasks[t].ts <= frame.ts; t++) {
      if (tasks[t].ts + tasks[t].dur <= since) continue;
      cpu += (tasks[t].tdur ?? tasks[t].dur) / 1000;
      wall += tasks[t].dur / 1000;
    }
    const drawn = shown.some((ts) => ts >= frame.ts && ts <= end);
    result.push({ cpu, wall, drawn });
    since = end;
  }
  const seconds = frames.length > 1 ? (frames[frames.length - 1].ts - frames[0].ts) / 1e6 : 0;
  return { frames: result, seconds };
}

/** The `q` quantile of `values` (0–1), by rank. */
export function quantile(values, q) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

/** One line on a run's frames: how many were drawn, and the main thread's time on those drawn. */
export function describeFrames({ frames, seconds }) {
  const drawn = frames.filter((f) => f.drawn);
  const cpu = drawn.map((f) => f.cpu);
  const wall = drawn.map((f) => f.wall);
  const mean = cpu.reduce((a, b) => a + b, 0) / Math.max(1, cpu.length);
  const perSecond = (n) => (seconds > 0 ? (n / seconds).toFixed(1) : '?');
  return {
    p95: quantile(cpu, 0.95),
    text:
      `${perSecond(frames.length)} frames/s begun, ${perSecond(drawn.length)} drawn; drawn frames' main thread: ` +
      `mean ${mean.toFixed(1)} ms, p50 ${quantile(cpu, 0.5).toFixed(1)}, p95 ${quantile(cpu, 0.95).toFixed(1)} ms ` +
      `(wall p95 ${quantile(wall, 0.95).toFixed(1)} ms)`,
  };
}
