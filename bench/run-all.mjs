// Runs every benchmark of bench/ and server/bench/ once, each in a process of its own: with
// `--tiny`, at tiny sizes, as the test command does so that none stops working unnoticed. A
// benchmark fails the run only when it crashes (a non-zero exit, a page error, or no end within
// its time limit), never for a figure that misses its goal. The server's benchmarks get a server
// of their own on loopback, started from the build (build/server/tessarine-server).
// Run after `npx vite build` and the C++ build: node bench/run-all.mjs --tiny
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from './ourServer.mjs';
import { TINY } from './tiny.mjs';

const TIME_LIMIT_MS = TINY ? 240_000 : 30 * 60_000;
/** Benchmarks run side by side: most of a tiny run is a browser starting. */
const JOBS = Number(process.env.BENCH_JOBS ?? (TINY ? 4 : 1));
const WRITE_RATE = 'build/server/tb_write_rate';
/** Printed by a page's error handler in the browser benchmarks: a page that throws is a crash too. */
const PAGE_ERROR = '[page error]';

/** The runnable scripts of a folder: a module that another script imports or starts is left out. */
function scripts(folder) {
  const names = readdirSync(folder).filter((name) => name.endsWith('.mjs') && name !== 'run-all.mjs');
  const texts = new Map(names.map((name) => [name, readFileSync(join(folder, name), 'utf8')]));
  const used = (name) => names.some((other) => other !== name && texts.get(other).includes(`'./${name}'`));
  return names.filter((name) => !used(name)).map((name) => join(folder, name));
}

/** Runs a command; answers whether it ended well, how long it took, and what it printed. */
function run(command, args) {
  return new Promise((done) => {
    const start = Date.now();
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), TIME_LIMIT_MS);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      const pageError = output.includes(PAGE_ERROR);
      const ok = code === 0 && !pageError;
      const why = signal ? `killed (${signal}) after ${TIME_LIMIT_MS / 1000} s` : pageError ? 'a page error' : `exit ${code}`;
      done({ ok, why, seconds: (Date.now() - start) / 1000, output });
    });
  });
}

/** Runs the jobs `JOBS` at a time, each one's output printed whole as it ends. */
async function runAll(jobs) {
  const results = [];
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const { script, command, args } = jobs[next++];
      const result = { script, ...(await run(command, args)) };
      console.log(`== ${script} (${result.seconds.toFixed(1)} s)\n${result.output.replace(/^(?=.)/gm, '    ')}`);
      results.push(result);
    }
  };
  await Promise.all(Array.from({ length: JOBS }, worker));
  return results;
}

/** The server benchmarks' tiny arguments, for a server at `url` with process id `pid`. */
function serverArgs(script, url, pid) {
  const name = script.split('/').pop();
  if (!TINY) return ['--url', url, '--pid', String(pid)];
  if (name === 'contention.mjs') return ['--url', url, '--pid', String(pid), '--seconds', '1', '--signins', '2', '--downloads', '1', '--size-mb', '1', '--slowloris', '50', '--rows', '50'];
  if (name === 'fanout.mjs') return ['--url', url, '--pid', String(pid), '--steps', '12', '--seconds', '1', '--workers', '1'];
  return ['--url', url];
}

const folder = mkdtempSync(join(tmpdir(), 'tb-bench-'));
const results = [];
const tiny = TINY ? ['--tiny'] : [];
try {
  const pageJobs = scripts('bench').map((script) => ({
    script,
    command: process.execPath,
    args: [script, ...(script.endsWith('shot.mjs') ? [join(folder, 'shot.png')] : []), ...tiny],
  }));
  results.push(...(await runAll(pageJobs)));
  const server = await startServer(join(folder, 'server'), ['--signup-limit', '1000']);
  try {
    const serverJobs = scripts('server/bench').map((script) => ({ script, command: process.execPath, args: [script, ...serverArgs(script, server.url, server.child.pid)] }));
    serverJobs.push({ script: WRITE_RATE, command: WRITE_RATE, args: ['--dir', folder, '--seconds', TINY ? '1' : '4'] });
    // One at a time: each loads the server on its own.
    for (const job of serverJobs) results.push(...(await runAll([job])));
  } finally {
    server.child.kill();
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
console.log('\nbenchmarks:');
for (const r of results) console.log(`  ${r.ok ? 'ran    ' : 'CRASHED'} ${r.script} (${r.seconds.toFixed(1)} s${r.ok ? '' : `, ${r.why}`})`);
if (results.some((r) => !r.ok)) process.exitCode = 1;
