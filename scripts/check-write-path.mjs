// Fails when a module reaches past the table's one write path: the writable table is named only
// by that path (`web/core/table-changes.ts`), where it is declared and in tests; the save is run
// only by that path; and the follow-ups it replaced are imported nowhere. Read from the syntax
// tree, so that comments and texts never count.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const WEB = join(ROOT, 'web');

const WRITE_PATH = 'web/core/table-changes.ts';
const STATE_MODULE = 'web/core/state.ts';
const GONE = new Set(['commitChange', 'announceChange']);

const CHECKS = [
  `writableTable is named only in ${WRITE_PATH}, where ${STATE_MODULE} declares it, and in tests`,
  `routines.doSave is reached only from ${WRITE_PATH}, and save-entry's doSave is called by nobody`,
  'commitChange and announceChange are imported by no module',
];

function sourceFiles(folder) {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && /\.tsx?$/.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

/** Unit tests and the browser tests write the table by hand to set up their cases. */
function isTest(path) {
  return path.endsWith('.test.ts') || path.startsWith('web/e2e/');
}

/** `routines.doSave` or `routines['doSave']`: the save routine read, called or passed on. */
function isSaveRoutine(node) {
  const onRoutines = (object) => ts.isIdentifier(object) && object.text === 'routines';
  if (ts.isPropertyAccessExpression(node)) return node.name.text === 'doSave' && onRoutines(node.expression);
  if (ts.isElementAccessExpression(node)) {
    return ts.isStringLiteralLike(node.argumentExpression) && node.argumentExpression.text === 'doSave' && onRoutines(node.expression);
  }
  return false;
}

function faultsOf(path, text) {
  const source = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true);
  const test = isTest(path);
  const faults = [];
  const fault = (node, message) => {
    const { line } = source.getLineAndCharacterOfPosition(node.getStart(source));
    faults.push(`${path}:${line + 1} ${message}`);
  };
  const visit = (node) => {
    if (ts.isIdentifier(node)) {
      if (node.text === 'writableTable' && !test && path !== WRITE_PATH && path !== STATE_MODULE) fault(node, 'names the writable table');
      if (GONE.has(node.text) && (ts.isImportSpecifier(node.parent) || ts.isExportSpecifier(node.parent))) fault(node, `imports ${node.text}`);
    }
    if (!test && path !== WRITE_PATH && isSaveRoutine(node)) fault(node, 'reaches routines.doSave: a change goes through changeTable');
    if (!test && ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === 'doSave') {
      fault(node, 'calls doSave: a change goes through changeTable');
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return faults;
}

const faults = sourceFiles(WEB).flatMap((file) => faultsOf(relative(ROOT, file).split(sep).join('/'), readFileSync(file, 'utf8')));

console.log('The table has one write path:');
for (const check of CHECKS) console.log(`  - ${check}`);
if (faults.length) {
  console.error(`${faults.length} place(s) go past it:`);
  for (const fault of faults) console.error(`  ${fault}`);
  process.exit(1);
}
console.log('Nothing goes past it.');
