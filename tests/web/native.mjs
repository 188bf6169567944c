// The native commands the module and the package are compared with, and the
// inputs of the comparisons.
//   MINICC_NATIVE_PARSE  the native minicc-parse (minicc-format beside it)
//   MINICC_SOURCE_DIR    the repository (inputs)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { brokenProgram, randomProgram, rng } from './random_programs.mjs';

export const sourceDir = process.env.MINICC_SOURCE_DIR ?? fileURLToPath(new URL('../..', import.meta.url));
export const nativeParse = process.env.MINICC_NATIVE_PARSE ?? path.join(sourceDir, 'build/release/minicc-parse');

// The command's standard output, whatever its status (1 on a syntax error
// or an invalid token).
export function native(args, bytes) {
  try {
    return execFileSync(nativeParse, [...args, '-'], { input: bytes, maxBuffer: 1 << 30, stdio: ['pipe', 'pipe', 'ignore'] });
  } catch (e) {
    if (e.status !== 1) throw e;
    return e.stdout;
  }
}

// The command whose document the module's parse returns.
export const PARSE_ARGS = ['--json', '-k', '--max-errors=0'];

export const nativeDocument = (bytes) => JSON.parse(native(PARSE_ARGS, bytes).toString('utf8'));

export const nativeSteps = (bytes) => native(['--trace', '--json', '-k', '--max-errors=0'], bytes).toString('utf8')
  .split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));

// minicc-format's output and status for bytes.
export function nativeFormat(args, bytes) {
  const format = path.join(path.dirname(nativeParse), 'minicc-format');
  try {
    return { status: 0, text: execFileSync(format, [...args, '-'], { input: bytes, stdio: ['pipe', 'pipe', 'ignore'] }).toString('utf8') };
  } catch (e) {
    if (e.status !== 1) throw e;
    return { status: 1, text: e.stdout.toString('utf8') };
  }
}

export const inputFiles = [
  ...fs.readdirSync(path.join(sourceDir, 'tests/lit/Inputs')).map((f) => path.join('tests/lit/Inputs', f)),
  ...fs.readdirSync(path.join(sourceDir, 'examples')).map((f) => path.join('examples', f)),
].filter((f) => f.endsWith('.c'));

// The inputs that the lit tests make as they run: each `printf '...'` and
// each `python3 -c "..." > FILE.c` of their RUN lines, made here by the same
// programs (lit's own shell runs printf as the program, not a builtin, and
// reads %% as %).
export function litMadeInputs() {
  const tests = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.test')) tests.push(file);
    }
  };
  walk(path.join(sourceDir, 'tests/lit'));
  const inputs = [];
  for (const file of tests) {
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
      if (!line.startsWith('RUN:')) continue;
      const made = (program, args) => inputs.push([`${path.relative(sourceDir, file)}: ${program} ${args.join(' ')}`,
        execFileSync(program, args, { maxBuffer: 1 << 30 })]);
      for (const [, text] of line.matchAll(/printf '([^']*)'/g)) made('printf', [text.replaceAll('%%', '%')]);
      for (const [, code] of line.matchAll(/python3 -c "([^"]*)" > \S+\.c\b/g)) made('python3', ['-c', code.replaceAll('%%', '%')]);
    }
  }
  return inputs;
}

// A full if/else tree of depth d: 2^d returns.
export function fullTree(depth) {
  return depth === 0 ? 'return 0' : `if (1) ${fullTree(depth - 1)} else ${fullTree(depth - 1)}`;
}

// The edge cases of the input: nothing at all, a lone NUL, text that ends
// inside a token, the nesting limit and the tree store's limit (a full
// if/else tree of depth 16 is too large for the store on every target).
export const edgeCases = [
  ['an empty source', ''],
  ['a NUL byte', '\0'],
  ['bytes from 0x80 up', 'return 1 \x80\xff\xe9'],
  ['an unfinished if', 'if (1'],
  ['1000 nested ifs', 'if (1) '.repeat(1000) + 'return 0'],
  ['1001 nested ifs', 'if (1) '.repeat(1001) + 'return 0'],
  ['a tree too large for the store', 'return 1\n' + fullTree(16)],
];

// The inputs of the step, format and fix comparisons: the files and seeded
// random programs, good and broken.
export function someInputs() {
  const inputs = inputFiles.map((file) => [file, fs.readFileSync(path.join(sourceDir, file))]);
  const next = rng(20270101);
  for (let i = 0; i < 80; i++) inputs.push([`random program ${i}`, Buffer.from(randomProgram(next))]);
  for (let i = 0; i < 80; i++) inputs.push([`broken program ${i}`, Buffer.from(brokenProgram(next))]);
  for (const text of ['', 'if (1', 'if 1 return 2\nretrun 3', '# x\nreturn 1 // y\n', 'if (1) '.repeat(1001) + 'return 0',
    'return 1\n' + fullTree(16), 'if (1) return 2 else else return 3']) inputs.push([JSON.stringify(text), Buffer.from(text)]);
  return inputs;
}
