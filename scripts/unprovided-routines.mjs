// Lists the routines that the features declare but that nothing reached from the start-up
// provides, and the board layers that nothing registers: what still answers its fallback.
// A report, never a failure: the list shrinks as the features arrive.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'web');
const ENTRY = resolve(WEB, 'main.ts');
const LAYER_TABLE = 'BOARD_LAYER_ORDER';

function parse(file) {
  return ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
}

function resolveImport(from, specifier) {
  const base = resolve(dirname(from), specifier);
  return [base, `${base}.ts`, resolve(base, 'index.ts')].find((path) => path.endsWith('.ts') && existsSync(path));
}

/** Every module the start-up loads, the entry first. */
function startUpModules() {
  const seen = new Set([ENTRY]);
  const queue = [ENTRY];
  while (queue.length) {
    const file = queue.shift();
    for (const { fileName } of ts.preProcessFile(readFileSync(file, 'utf8'), true, true).importedFiles) {
      if (!fileName.startsWith('.')) continue;
      const target = resolveImport(file, fileName);
      if (target && !seen.has(target)) {
        seen.add(target);
        queue.push(target);
      }
    }
  }
  return [...seen];
}

function walk(node, visit) {
  visit(node);
  ts.forEachChild(node, (child) => walk(child, visit));
}

/** The expression under any `as` and `satisfies`. */
function unwrap(value) {
  while (value && (ts.isAsExpression(value) || ts.isSatisfiesExpression(value))) value = value.expression;
  return value;
}

const memberNames = (node) => node.members.map((member) => member.name?.getText()).filter(Boolean);

const declared = new Set();
const provided = new Set();
const layers = new Set();
const registered = new Set();

for (const file of startUpModules()) {
  const source = parse(file);
  const interfaces = new Map();
  walk(source, (node) => {
    if (ts.isInterfaceDeclaration(node)) interfaces.set(node.name.text, node);
  });
  const registry = [];
  walk(source, (node) => {
    if (ts.isInterfaceDeclaration(node) && node.name.text === 'Routines') registry.push(node);
  });
  for (const node of registry) {
    for (const name of memberNames(node)) declared.add(name);
    for (const clause of node.heritageClauses ?? []) {
      for (const type of clause.types) {
        const base = interfaces.get(type.expression.getText());
        if (base) for (const name of memberNames(base)) declared.add(name);
      }
    }
  }
  const arrays = new Map();
  walk(source, (node) => {
    if (ts.isVariableDeclaration(node) && node.initializer && ts.isArrayLiteralExpression(unwrap(node.initializer))) {
      arrays.set(node.name.getText(), unwrap(node.initializer));
    }
  });
  walk(source, (node) => {
    if (ts.isVariableDeclaration(node) && node.name.getText() === LAYER_TABLE) {
      const value = unwrap(node.initializer);
      if (value && ts.isObjectLiteralExpression(value)) for (const p of value.properties) layers.add(p.name.getText());
    }
    if (!ts.isCallExpression(node) || node.arguments.length === 0) return;
    const callee = node.expression.getText();
    const [first] = node.arguments;
    if (callee === 'provideRoutine' && ts.isStringLiteral(first)) provided.add(first.text);
    // A late feature's routines, forwarded until its module comes: a list written there or named.
    if (callee === 'forwardRoutines') {
      const list = ts.isIdentifier(first) ? arrays.get(first.text) : unwrap(first);
      if (list && ts.isArrayLiteralExpression(list)) for (const item of list.elements) if (ts.isStringLiteral(item)) provided.add(item.text);
    }
    if (callee === 'registerBoardLayer' && ts.isPropertyAccessExpression(first) && first.expression.getText() === LAYER_TABLE) {
      registered.add(first.name.text);
    }
  });
}

const missingRoutines = [...declared].filter((name) => !provided.has(name)).sort();
const missingLayers = [...layers].filter((name) => !registered.has(name)).sort();
console.log(`Routines declared but not provided at start-up (${missingRoutines.length} of ${declared.size}):`);
console.log(`  ${missingRoutines.join(', ') || 'none'}`);
console.log(`Board layers with a place but nothing drawing there (${missingLayers.length} of ${layers.size}):`);
console.log(`  ${missingLayers.join(', ') || 'none'}`);
