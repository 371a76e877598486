// Fails when the shared layers import a feature: `web/model` may import only itself, `web/core`
// only itself, the model and the stylesheet. Packages are free. Every import counts, types included.
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'web');

/** Folders of `web` that each shared layer may import from. */
const ALLOWED = {
  model: ['model'],
  core: ['core', 'model', 'style'],
};

function sourceFiles(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && /\.tsx?$/.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

/** The top folder of `web` that a relative import lands in ('' for a file at its root), or null outside `web`. */
function landingFolder(file, specifier) {
  const target = relative(WEB, resolve(dirname(file), specifier));
  if (target.startsWith('..')) return null;
  const parts = target.split(sep);
  return parts.length > 1 ? parts[0] : '';
}

const faults = [];
for (const [layer, allowed] of Object.entries(ALLOWED)) {
  for (const file of sourceFiles(join(WEB, layer))) {
    const text = readFileSync(file, 'utf8');
    const { importedFiles } = ts.preProcessFile(text, true, true);
    for (const { fileName, pos } of importedFiles) {
      if (!fileName.startsWith('.')) continue;
      const folder = landingFolder(file, fileName);
      if (folder === null || allowed.includes(folder)) continue;
      const line = text.slice(0, pos).split('\n').length;
      faults.push(`${relative(resolve(WEB, '..'), file)}:${line} imports '${fileName}'`);
    }
  }
}

if (faults.length) {
  console.error(`web/core and web/model import a feature in ${faults.length} place(s):`);
  for (const fault of faults) console.error(`  ${fault}`);
  process.exit(1);
}
console.log('web/core and web/model import no feature.');
