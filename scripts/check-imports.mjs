// Fails when the folders of `web` import one another against their layers. Packages are free;
// every other import counts, types and `import()` included.
//
// The shared layers: `web/model` may import only itself, `web/core` only itself, the model and the
// stylesheet, `web/common` (the pure helpers several features use) only itself and the model.
//
// The folders import one another without a cycle. The order they keep today, lowest first:
//   model < core < common < board < vision < maps < dice < characters < sync < effects
//     < compendium < rules < ambience < lobby < debug, e2e and the files at the root of `web`
//     (main.ts, fallbacks.ts), which may import everything.
// A feature reaches one above it through a routine (`web/core/routines.ts`) or a change record.
// Unit tests (*.test.ts) stay out of the cycle check: nothing imports a test, so a test closes no
// cycle between modules, and a test may wire in the features above its own.
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'web');
const ROOT_FOLDER = '(root of web)';

/** Folders of `web` that each shared layer may import from. */
const ALLOWED = {
  model: ['model'],
  core: ['core', 'model', 'style'],
  common: ['common', 'model'],
};

function sourceFiles(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && /\.tsx?$/.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

/** The top folder of `web` that a file lies in or a relative import lands in, or null outside `web`. */
function folderOf(path) {
  const target = relative(WEB, path);
  if (target.startsWith('..')) return null;
  const parts = target.split(sep);
  return parts.length > 1 ? parts[0] : ROOT_FOLDER;
}

/** Every relative import of every file of `web`: where it is, and the folders it goes from and to. */
function webImports() {
  const imports = [];
  for (const file of sourceFiles(WEB)) {
    const text = readFileSync(file, 'utf8');
    const { importedFiles } = ts.preProcessFile(text, true, true);
    for (const { fileName, pos } of importedFiles) {
      if (!fileName.startsWith('.')) continue;
      const to = folderOf(resolve(dirname(file), fileName));
      if (to === null) continue;
      const line = text.slice(0, pos).split('\n').length;
      imports.push({ file, from: folderOf(file), to, at: `${relative(resolve(WEB, '..'), file)}:${line}`, specifier: fileName });
    }
  }
  return imports;
}

function layerFaults(imports) {
  return imports
    .filter(({ from, to }) => Object.hasOwn(ALLOWED, from) && !ALLOWED[from].includes(to))
    .map(({ at, specifier }) => `${at} imports '${specifier}'`);
}

/** The folder graph: for each edge between two folders, the first import that makes it. */
function folderGraph(imports) {
  const graph = new Map();
  for (const edge of imports) {
    if (edge.from === edge.to || edge.file.endsWith('.test.ts')) continue;
    if (!graph.has(edge.from)) graph.set(edge.from, new Map());
    const targets = graph.get(edge.from);
    if (!targets.has(edge.to)) targets.set(edge.to, edge.at);
  }
  return graph;
}

/** Strongly connected groups of more than one folder (Tarjan): each holds at least one cycle. */
function cyclicGroups(graph) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  const visit = (folder) => {
    index.set(folder, index.size);
    low.set(folder, index.get(folder));
    stack.push(folder);
    onStack.add(folder);
    for (const next of graph.get(folder)?.keys() ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(folder, Math.min(low.get(folder), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(folder, Math.min(low.get(folder), index.get(next)));
      }
    }
    if (low.get(folder) !== index.get(folder)) return;
    const group = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      group.push(member);
    } while (member !== folder);
    if (group.length > 1) groups.push(new Set(group));
  };
  for (const folder of graph.keys()) if (!index.has(folder)) visit(folder);
  return groups;
}

/** One shortest cycle through the group's first folder, staying inside the group. */
function cycleIn(graph, group) {
  const [start] = group;
  const cameFrom = new Map([[start, null]]);
  const queue = [start];
  while (queue.length) {
    const folder = queue.shift();
    for (const next of graph.get(folder).keys()) {
      if (!group.has(next)) continue;
      if (next === start) {
        const path = [folder];
        while (cameFrom.get(path[0]) !== null) path.unshift(cameFrom.get(path[0]));
        return [...path, start];
      }
      if (!cameFrom.has(next)) {
        cameFrom.set(next, folder);
        queue.push(next);
      }
    }
  }
  return [start];
}

const imports = webImports();
const faults = layerFaults(imports);
const graph = folderGraph(imports);
const cycles = cyclicGroups(graph).map((group) => ({ group, cycle: cycleIn(graph, group) }));

if (faults.length) {
  console.error(`web/model, web/core and web/common import outside their layers in ${faults.length} place(s):`);
  for (const fault of faults) console.error(`  ${fault}`);
}
for (const { group, cycle } of cycles) {
  const others = [...group].filter((folder) => !cycle.includes(folder));
  const rest = others.length ? ` (cycles also run through ${others.join(', ')})` : '';
  console.error(`The folders of web import one another in a cycle: ${cycle.join(' → ')}${rest}`);
  for (let i = 0; i + 1 < cycle.length; i++) console.error(`  ${cycle[i]} → ${cycle[i + 1]}: ${graph.get(cycle[i]).get(cycle[i + 1])}`);
}
if (faults.length || cycles.length) process.exit(1);
console.log('web/model, web/core and web/common import only their layers; the folders of web import one another without a cycle (every import but the unit tests\', types included).');
