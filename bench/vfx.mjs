// Times one frame of the visual effects over a 1600×900 canvas, each frame followed by a
// one-pixel readback so that it pays for its own drawing:
// - busy table: 6 one-shots of different styles recast as they fade, 5 lasting zones, 3 bolts
//   in flight, 6 tokens wearing effects;
// - saturation: 40 one-shots and 10 zones.
// Prints the mean and 95th percentile per frame and the particles drawn per frame.
// Run: node bench/vfx.mjs (BENCH_FRAMES=n to change the span; BENCH_SRC=dir bundles the effects of
// another checkout of the project, e.g. to compare with the main branch in alternating runs)
import { loadavg, cpus } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';
import { sized } from './tiny.mjs';

const FRAMES = Number(process.env.BENCH_FRAMES ?? sized(600, 5));
const WIDTH = 1600;
const HEIGHT = 900;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent(`<!doctype html><html><body style="margin:0"><canvas id="cv" width="${WIDTH}" height="${HEIGHT}"></canvas></body></html>`);
  await page.addScriptTag({ content: await bundle(join(process.env.BENCH_SRC ?? '.', 'bench/vfxEntry.ts'), 'iife') });
  const results = await page.evaluate(
    ({ frames, width, height }) => {
      const bench = window.vfxBench;
      const ctx = document.querySelector('#cv').getContext('2d');
      const C = 64;
      const ONE_SHOTS = [
        ['feu', 'circle', 2.5], ['froid', 'cone', 5], ['foudre', 'line', 6], ['poison', 'circle', 2], ['radiant', 'beam', 6], ['arme', 'burst', 0.9],
        ['acide', 'circle', 1.5], ['necro', 'cone', 4], ['tonnerre', 'circle', 3], ['force', 'line', 5], ['psy', 'circle', 2], ['soin', 'circle', 2],
        ['bene', 'circle', 2], ['sanct', 'circle', 1.5], ['sang', 'burst', 0.9], ['glace', 'cone', 4], ['brume', 'circle', 2], ['tenebres', 'circle', 2],
        ['ronces', 'line', 4], ['silence', 'circle', 2],
      ];
      const ZONES = ['toile', 'ronces', 'glace', 'bouclier', 'brume', 'tenebres', 'bene', 'silence', 'sang', 'feu'];
      const TOKEN_FX = [['rage'], ['aura'], ['sacre', 'concentration'], ['feu'], ['glace', 'bouclier'], ['ombre']];
      const spot = (i, n) => ({ x: ((i % n) + 0.5) * (width / n), y: (Math.floor(i / n) % 3 + 0.5) * (height / 3) });
      const oneShot = (i, n) => {
        const [fx, sh, cells] = ONE_SHOTS[i % ONE_SHOTS.length];
        const p = spot(i, n);
        return { sh, fx, x: Math.round(p.x), y: Math.round(p.y), ex: Math.round(p.x + cells * C), ey: Math.round(p.y) };
      };
      const zone = (i, n) => {
        const p = spot(i + 3, n);
        return { id: `v${i}`, kind: 'vfx', sh: i % 3 ? 'circle' : 'cone', fx: ZONES[i % ZONES.length], x: Math.round(p.x), y: Math.round(p.y), ex: Math.round(p.x + 2 * C), ey: Math.round(p.y + C) };
      };
      const tokens = TOKEN_FX.map((fx, i) => ({ id: i + 1, name: 'T', color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, fx, auraR: 3, dead: i === 5 }));

      function run(name, { shots, zones, bolts, withTokens }) {
        bench.engine.oneShots = [];
        bench.engine.lasting.clear();
        bench.engine.last = null;
        bench.tokenParticleStates.clear();
        bench.state.marks = Array.from({ length: zones }, (_, i) => zone(i, 5));
        const times = [];
        const particles = [];
        let playing = [];
        const WARM = 40;
        for (let f = 0; f < frames + WARM; f++) {
          const now = 1000 + f * 16.7;
          // The set of one-shots is replaced before it starts to fade, so it stays at its peak,
          // each already grown and throwing particles.
          if (f % 30 === 0) {
            bench.engine.oneShots = bench.engine.oneShots.filter((inst) => !playing.includes(inst));
            playing = [];
            for (let i = 0; i < shots; i++) {
              bench.playVfx(oneShot(i + (f / 30) * 7, 8), now - 350);
              playing.push(bench.engine.oneShots[bench.engine.oneShots.length - 1]);
            }
          }
          if (bolts && f % 42 === 0) for (let i = 0; i < bolts; i++) bench.playVfx({ sh: 'bolt', fx: ['fleche', 'missile', 'feu'][i % 3], x: 100, y: 200 + i * 200, ex: 1400, ey: 300 + i * 150 }, now);
          ctx.setTransform(1, 0, 0, 1, 0, 0);
          ctx.fillStyle = '#2a2420';
          ctx.fillRect(0, 0, width, height);
          ctx.getImageData(0, 0, 1, 1);
          const start = performance.now();
          if (withTokens) {
            tokens.forEach((t, i) => {
              const cx = 200 + i * 230;
              const cy = 780;
              bench.drawTokenEffectsUnder(ctx, t, cx, cy, 25, now);
              ctx.fillStyle = '#7d2018';
              ctx.beginPath();
              ctx.arc(cx, cy, 25, 0, Math.PI * 2);
              ctx.fill();
              bench.drawTokenEffectsOver(ctx, t, cx, cy, 25, now);
            });
          }
          bench.drawVfx(ctx, now);
          ctx.getImageData(0, 0, 1, 1);
          if (f >= WARM) {
            times.push(performance.now() - start);
            let n = 0;
            for (const inst of bench.engine.oneShots) n += inst.ps.length;
            for (const inst of bench.engine.lasting.values()) n += inst.ps.length;
            for (const st of bench.tokenParticleStates.values()) n += st.ps.length;
            particles.push(n);
          }
        }
        times.sort((a, b) => a - b);
        return {
          name,
          mean: times.reduce((s, t) => s + t, 0) / times.length,
          p95: times[Math.floor(times.length * 0.95)],
          particles: particles.reduce((s, n) => s + n, 0) / particles.length,
          maxParticles: Math.max(...particles),
        };
      }
      return [
        run('busy table', { shots: 6, zones: 5, bolts: 3, withTokens: true }),
        run('saturation', { shots: 40, zones: 10, bolts: 0, withTokens: false }),
      ];
    },
    { frames: FRAMES, width: WIDTH, height: HEIGHT },
  );
  // Software drawing shares the processors: a loaded machine stretches every figure.
  console.log(`visual effects at ${WIDTH}×${HEIGHT}, ${FRAMES} frames each (ms per frame, drawing included), load ${loadavg()[0].toFixed(1)} on ${cpus().length} processors`);
  for (const r of results) {
    console.log(`  ${r.name.padEnd(11)} mean ${r.mean.toFixed(2)}  p95 ${r.p95.toFixed(2)}  particles ${r.particles.toFixed(0)} a frame (max ${r.maxParticles})`);
  }
} finally {
  await browser.close();
}
