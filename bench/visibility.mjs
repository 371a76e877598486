// Line of sight in Node: our cast beside the visibility-polygon library on three layouts (random
// walls that cross, a sheet of rooms with doors, copies of the demonstration crypt) of 100, 300,
// 2,000 and 5,000 walls. Cold is the polygon with its prepared geometry built first, as after a
// change of walls; prepared is the polygon alone. Ours and the library's run alternately, viewer
// by viewer, each after a full garbage collection so that neither pays for the other's garbage
// (the library is timed on fewer viewers where it takes long). Then how far each polygon strays
// from the brute-force truth, and whether ours has the plain cast's points exactly.
// On scenes of a thousand walls and more, the library's cold polygons are timed in a pass of their
// own after ours: the tens of megabytes each leaves behind slow every later run in the process
// (ours fell from 1.2 to 12 ms on 5,000 random walls).
// Run: node bench/visibility.mjs [--layout random|rooms|crypt] [--walls N]
import { loadavg } from 'node:os';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { breakIntersections, compute } from 'visibility-polygon';
import { importBundled } from './bundle.mjs';
import { LAYOUTS, seeded } from './sightLayouts.mjs';
import { angularError, corners, seenCorners } from './sightAgreement.mjs';
import { sized } from './tiny.mjs';

const { castPolygon } = await importBundled('web/vision/rayCast.ts');
const { buildSegmentGrid } = await importBundled('web/vision/segmentGrid.ts');
const { plainCastPolygon } = await importBundled('web/vision/plainRayCast.ts');
const { CORNER_OFFSET } = await importBundled('web/vision/sightRules.ts');

/** The value after `--name` on the command line. */
const option = (name) => {
  const at = process.argv.indexOf(`--${name}`);
  return at < 0 ? undefined : process.argv[at + 1];
};
const SIZES = option('walls') ? [Number(option('walls'))] : sized([100, 300, 2000, 5000], [100]);
const CHOSEN_LAYOUTS = Object.entries(LAYOUTS).filter(([name]) => !option('layout') || name === option('layout'));
const VIEWERS = sized(200, 6);
/** The library is timed on as many viewers as fit in this time a measure, 10 at least. */
const LIBRARY_BUDGET_MS = 5000;
const COLD_APART_FROM_WALLS = 1000;
const AGREEMENT_VIEWERS = sized(3, 1);
const WARM_RUNS = sized(20, 2);
/**
 * A run shorter than this is timed again at once: the collection before it emptied the caches,
 * which would weigh on a run of a few tens of microseconds and not on one of seconds.
 */
const RETIME_BELOW_MS = 20;

function quantile(times, q) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const ms = (v) => (v < 10 ? v.toFixed(3) : v.toFixed(1));
const spread = (times) => `p50 ${ms(quantile(times, 0.5))} p95 ${ms(quantile(times, 0.95))} ms`;
const ratio = (theirs, ours) => `×${(quantile(theirs, 0.5) / quantile(ours, 0.5)).toFixed(1)}`;

setFlagsFromString('--expose-gc');
const collectGarbage = runInNewContext('gc');

function timed(into, run) {
  collectGarbage();
  let t0 = performance.now();
  let result = run();
  if (performance.now() - t0 < RETIME_BELOW_MS) {
    t0 = performance.now();
    result = run();
  }
  into.push(performance.now() - t0);
  return result;
}

/** How many viewers the library is timed on, from the time one of its runs took. */
function libraryViewers(run) {
  const t0 = performance.now();
  run();
  return Math.max(Math.min(10, VIEWERS), Math.min(VIEWERS, Math.floor(LIBRARY_BUDGET_MS / (performance.now() - t0))));
}

const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');
console.log(`load average ${load()}`);
const growth = {};
for (const [name, layout] of CHOSEN_LAYOUTS) {
  growth[name] = [];
  for (const walls of SIZES) {
    const rand = seeded(walls * 31 + name.length);
    const { segments, viewer } = layout(walls, rand);
    const theirs = segments.map(([x1, y1, x2, y2]) => [[x1, y1], [x2, y2]]);
    const viewers = Array.from({ length: VIEWERS }, viewer);
    // Warm the JIT on another scene of the layout, so the figures are those of a running page.
    const warm = layout(walls, seeded(walls * 17 + 3));
    const warmTheirs = warm.segments.map(([x1, y1, x2, y2]) => [[x1, y1], [x2, y2]]);
    const warmBroken = breakIntersections(warmTheirs);
    for (let i = 0; i < WARM_RUNS; i++) {
      const [x, y] = warm.viewer();
      castPolygon(buildSegmentGrid(warm.segments), x, y);
      compute([x, y], warmBroken);
    }
    const libraryPrepared = libraryViewers(() => compute(warm.viewer(), warmBroken));
    const coldApart = walls >= COLD_APART_FROM_WALLS;
    const libraryColdRun = () => compute(warm.viewer(), breakIntersections(warmTheirs));
    let libraryCold = coldApart ? 0 : libraryViewers(libraryColdRun);

    const grid = buildSegmentGrid(segments);
    const broken = breakIntersections(theirs);
    const times = { ours: [], library: [], oursPrepared: [], libraryPrepared: [] };
    const points = { ours: [], library: [] };
    viewers.forEach(([x, y], i) => {
      const cold = [
        () => timed(times.ours, () => castPolygon(buildSegmentGrid(segments), x, y)),
        () => i < libraryCold && timed(times.library, () => compute([x, y], breakIntersections(theirs))),
      ];
      const prepared = [
        () => points.ours.push(timed(times.oursPrepared, () => castPolygon(grid, x, y)).length),
        () => i < libraryPrepared && points.library.push(timed(times.libraryPrepared, () => compute([x, y], broken)).length),
      ];
      const order = i % 2 ? [cold[1], cold[0], prepared[1], prepared[0]] : [...cold, ...prepared];
      for (const run of order) run();
    });
    if (coldApart) {
      libraryCold = libraryViewers(libraryColdRun);
      for (const [x, y] of viewers.slice(0, libraryCold)) timed(times.library, () => compute([x, y], breakIntersections(theirs)));
    }
    growth[name].push([walls, quantile(times.ours, 0.5)]);

    const sceneCorners = corners(segments);
    const crossings = sceneCorners.length - segments.length * 2;
    console.log(`${name}, ${walls} walls (+4 world edges), ${crossings} crossings, ${viewers.length} viewers:`);
    console.log(`  cold      ours ${spread(times.ours)} · library ${spread(times.library)} (${libraryCold} viewers${coldApart ? ', after ours' : ''}) · ${ratio(times.library, times.ours)}`);
    console.log(`  prepared  ours ${spread(times.oursPrepared)} · library ${spread(times.libraryPrepared)} (${libraryPrepared} viewers) · ${ratio(times.libraryPrepared, times.oursPrepared)}`);
    console.log(`  points    ours median ${quantile(points.ours, 0.5)}, max ${quantile(points.ours, 1)} · library median ${quantile(points.library, 0.5)}`);

    const agreement = { ours: { worst: 0, wrong: 0, tried: 0 }, library: { worst: 0, wrong: 0, tried: 0 } };
    let plainSame = 0;
    for (const [x, y] of viewers.slice(0, AGREEMENT_VIEWERS)) {
      const polygon = castPolygon(grid, x, y);
      const seen = seenCorners(segments, sceneCorners, x, y);
      const found = {
        ours: angularError(segments, seen, polygon.map(([, px, py]) => [px, py]), x, y, CORNER_OFFSET),
        library: angularError(segments, seen, compute([x, y], broken), x, y, CORNER_OFFSET),
      };
      for (const key of ['ours', 'library']) {
        agreement[key].worst = Math.max(agreement[key].worst, found[key].worst);
        agreement[key].wrong += found[key].wrong;
        agreement[key].tried += found[key].tried;
      }
      if (JSON.stringify(plainCastPolygon(segments, x, y)) === JSON.stringify(polygon)) plainSame++;
    }
    const told = ({ worst, wrong, tried }) => `max ${worst.toExponential(1)} rad (${wrong} of ${tried} directions off)`;
    console.log(`  agreement ours ${told(agreement.ours)} · library ${told(agreement.library)} · plain cast's points ${plainSame} of ${AGREEMENT_VIEWERS}`);
  }
}
for (const [name, figures] of Object.entries(growth)) {
  if (figures.length < 2) continue;
  const [[n0, t0], [n1, t1]] = [figures[0], figures[figures.length - 1]];
  const nLogN = (n1 * Math.log(n1)) / (n0 * Math.log(n0));
  console.log(`growth of the cold polygon's p50, ${name}, ${n0} → ${n1} walls: ×${(t1 / t0).toFixed(1)} (n log n: ×${nLogN.toFixed(1)})`);
}
console.log(`load average ${load()}`);
