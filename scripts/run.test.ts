// @vitest-environment node
// The run command in a tree of its own, where the set-up, the build tools and the programs it
// starts only write down how they were called: what it builds and how it starts the server.
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

const RECORDER = '#!/bin/sh\necho "$(basename "$0") $* | TB_PORT=${TB_PORT:-}" >> "$CALLS"\n';
// The build of the front end leaves a page behind, as the real one does.
const NPX = `${RECORDER}[ "$1 $2" = "vite build" ] && mkdir -p dist && touch dist/index.html\nexit 0\n`;

let root: string;

function write(path: string, text: string, executable = false): void {
  const file = join(root, path);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, text);
  if (executable) chmodSync(file, 0o755);
}

/** Runs the command with these arguments and settings; the calls it made, one a line. */
function run(args: string[], env: Record<string, string> = {}): string[] {
  const calls = join(root, 'calls.txt');
  writeFileSync(calls, '');
  const clean = Object.fromEntries(Object.entries(process.env).filter(([key]) => !/^(TB_|VITE_)/.test(key)));
  execFileSync('bash', [join(root, 'scripts/run.sh'), ...args], {
    env: { ...clean, ...env, CALLS: calls, PATH: `${join(root, 'bin')}:${process.env.PATH}` },
    stdio: 'pipe',
  });
  return readFileSync(calls, 'utf8').trim().split('\n').filter(Boolean);
}

/** File times of this tree, each step a minute after the one before. */
let clock = Date.now();
function touch(path: string): void {
  clock += 60_000;
  utimesSync(join(root, path), new Date(clock), new Date(clock));
}

/** Makes the last build newer than every source. */
const settle = () => touch('dist/index.html');

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'tb-run-'));
  mkdirSync(join(root, 'scripts'));
  copyFileSync(join(__dirname, 'run.sh'), join(root, 'scripts/run.sh'));
  write('scripts/setup.sh', 'exit 0\n');
  write('web/main.ts', '');
  write('.env', 'VITE_BACKEND_URL=same-origin\n');
  write('bin/npx', NPX, true);
  write('bin/cmake', `${RECORDER}[ "$1" = -S ] && mkdir -p build && touch build/build.ninja\nexit 0\n`, true);
  write('build/server/tessarine-server', RECORDER, true);
  write('build/shell/tessarine-box', RECORDER, true);
});

afterEach(() => rmSync(root, { recursive: true, force: true }));

// Each case starts bash a few times: on a loaded machine that takes seconds.
describe('the run command', { timeout: 60_000 }, () => {
  it('leaves the server its own settings: the environment, or the flags given after the command', () => {
    run([]);
    settle();
    expect(run([], { TB_PORT: '9123' })).toContain('tessarine-server  | TB_PORT=9123');
    expect(run(['--port', '9000', '--data', 'elsewhere'])).toContain('tessarine-server --port 9000 --data elsewhere | TB_PORT=');
  });

  it('builds the front end and configures the build the first time, then only what changed', () => {
    const first = run([]);
    expect(first).toContain('npx vite build | TB_PORT=');
    expect(first.some((call) => call.startsWith('cmake -S .'))).toBe(true);
    settle();
    const again = run([]);
    expect(again).toEqual(['cmake --build build --target tessarine-server | TB_PORT=', 'tessarine-server  | TB_PORT=']);
    // A source newer than the build, or other build settings in the environment, build it again.
    touch('web/main.ts');
    expect(run([])).toContain('npx vite build | TB_PORT=');
    settle();
    expect(run([], { VITE_BACKEND_URL: '' })).toContain('npx vite build | TB_PORT=');
    settle();
    expect(run([], { VITE_BACKEND_URL: '' })).not.toContain('npx vite build | TB_PORT=');
  });

  it('"desktop" builds and starts the desktop program alone, with the arguments after it', () => {
    run([]);
    settle();
    expect(run(['desktop', '--verbose'])).toEqual([
      'cmake --build build --target tessarine-box | TB_PORT=',
      'tessarine-box --verbose | TB_PORT=',
    ]);
  });
});
