// Fails when folders of the server include each other in a circle (`http` → `auth` → `http`): each
// folder builds on those it includes, and the types several folders share live in folders of their own.
// Reads the `#include "folder/…"` lines of server/src, or of the folder given as argument.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const SRC = process.argv[2]
  ? resolve(process.argv[2])
  : resolve(dirname(fileURLToPath(import.meta.url)), '..', 'server', 'src');
const INCLUDE = /^\s*#\s*include\s+"([A-Za-z0-9_]+)\//;

/** For each folder, the folders it includes, each with one file that does so. */
const uses = new Map();
for (const entry of readdirSync(SRC, { withFileTypes: true, recursive: true })) {
  if (!entry.isFile() || !/\.(cpp|hpp)$/.test(entry.name)) continue;
  const file = join(entry.parentPath ?? entry.path, entry.name);
  const parts = relative(SRC, file).split(sep);
  if (parts.length < 2) continue;
  const folder = parts[0];
  if (!uses.has(folder)) uses.set(folder, new Map());
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const used = INCLUDE.exec(line)?.[1];
    if (used && used !== folder && !uses.get(folder).has(used)) uses.get(folder).set(used, relative(SRC, file));
  }
}

/** A circle of folders as a list that starts and ends with the same folder, or null. */
function findCircle() {
  const state = new Map();
  const path = [];
  const visit = (folder) => {
    state.set(folder, 'open');
    path.push(folder);
    for (const used of uses.get(folder)?.keys() ?? []) {
      if (state.get(used) === 'open') return [...path.slice(path.indexOf(used)), used];
      if (!state.has(used)) {
        const circle = visit(used);
        if (circle) return circle;
      }
    }
    path.pop();
    state.set(folder, 'done');
    return null;
  };
  for (const folder of [...uses.keys()].sort()) {
    if (state.has(folder)) continue;
    const circle = visit(folder);
    if (circle) return circle;
  }
  return null;
}

const circle = findCircle();
if (circle) {
  console.error(`Server folders include each other in a circle: ${circle.join(' → ')}`);
  for (let i = 0; i + 1 < circle.length; i++)
    console.error(`  ${circle[i]} → ${circle[i + 1]}: ${uses.get(circle[i]).get(circle[i + 1])}`);
  process.exit(1);
}
console.log(`${uses.size} server folders, no circle`);
