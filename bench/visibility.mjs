// Cold line-of-sight polygons in Node: the grid cast against the plain cast on random scenes of
// 300 and 2,000 wall segments, and how many points each polygon hands to the fog and the lights.
// Run: node bench/visibility.mjs
import { importBundled } from './bundle.mjs';

const { buildSegmentGrid, castPolygon } = await importBundled('web/vision/rayCast.ts');
const { plainCastPolygon } = await importBundled('web/vision/plainRayCast.ts');

let seed = 12345;
function rand() {
  seed = (seed * 16807) % 2147483647;
  return seed / 2147483647;
}

/** Rooms of a dungeon-like sheet: cell-aligned walls with some free-standing diagonal ones. */
function scene(count) {
  const cells = Math.ceil(Math.sqrt(count) * 2.5);
  const size = cells * 64;
  const segments = [];
  while (segments.length < count) {
    const c = Math.floor(rand() * cells) * 64;
    const r = Math.floor(rand() * cells) * 64;
    const len = (1 + Math.floor(rand() * 4)) * 64;
    if (rand() < 0.8) segments.push(rand() < 0.5 ? [c, r, c + len, r] : [c, r, c, r + len]);
    else {
      const a = rand() * Math.PI * 2;
      segments.push([c, r, c + Math.cos(a) * len, r + Math.sin(a) * len]);
    }
  }
  const X = -256, Y = -256, W = size + 512, H = size + 512;
  segments.push(
    [X - 1, Y - 1, X + W + 1, Y - 1],
    [X + W + 1, Y - 1, X + W + 1, Y + H + 1],
    [X + W + 1, Y + H + 1, X - 1, Y + H + 1],
    [X - 1, Y + H + 1, X - 1, Y - 1],
  );
  return { segments, size };
}

function stats(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(3)} ms, p95 ${at(0.95).toFixed(3)} ms, max ${sorted[sorted.length - 1].toFixed(3)} ms`;
}

for (const walls of [300, 2000]) {
  const { segments, size } = scene(walls);
  const viewers = Array.from({ length: 200 }, () => [rand() * size, rand() * size]);
  // Warm the JIT on another scene so the figures are those of a running page.
  const warm = scene(walls);
  for (let i = 0; i < 30; i++) castPolygon(buildSegmentGrid(warm.segments), rand() * warm.size, rand() * warm.size);

  const cold = [];
  const castOnly = [];
  const points = [];
  for (const [x, y] of viewers) {
    // Cold: the occluder grid is rebuilt too, as after a change of geometry.
    const t0 = performance.now();
    const grid = buildSegmentGrid(segments);
    const t1 = performance.now();
    points.push(castPolygon(grid, x, y).length);
    const t2 = performance.now();
    cold.push(t2 - t0);
    castOnly.push(t2 - t1);
  }
  const crossings = buildSegmentGrid(segments).targets.length / 2 - segments.length * 2;
  const plain = [];
  for (const [x, y] of viewers.slice(0, walls > 1000 ? 3 : 10)) {
    const t0 = performance.now();
    plainCastPolygon(segments, x, y);
    plain.push(performance.now() - t0);
  }
  const sortedPoints = [...points].sort((a, b) => a - b);
  console.log(`${walls} walls (+4 world edges), ${crossings} crossings:`);
  console.log(`  cold polygon with grid build: ${stats(cold)}`);
  console.log(`  polygon on a built grid:      ${stats(castOnly)}`);
  console.log(`  plain cast (reference):       ${stats(plain)}`);
  console.log(`  points per polygon:           median ${sortedPoints[sortedPoints.length >> 1]}, max ${sortedPoints[sortedPoints.length - 1]}`);
}
