// The WebAssembly module against the native command: for every input, lex()
// and parse() return the same documents as `minicc-parse --tokens --json -`
// and `minicc-parse --json -` (compared after JSON.parse), and a run that ends
// in a syntax error or a limit leaves the module ready for the next.
//   MINICC_WEB_DIR       the wasm build (minicc.js)
//   MINICC_NATIVE_PARSE  the native minicc-parse
//   MINICC_SOURCE_DIR    the repository (inputs)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { randomProgram, rng } from './random_programs.mjs';

const sourceDir = process.env.MINICC_SOURCE_DIR ?? fileURLToPath(new URL('../..', import.meta.url));
const webDir = process.env.MINICC_WEB_DIR ?? path.join(sourceDir, 'build/wasm');
const nativeParse = process.env.MINICC_NATIVE_PARSE ?? path.join(sourceDir, 'build/release/minicc-parse');

let m;
before(async () => {
  assert.ok(fs.existsSync(nativeParse), `the native ${nativeParse} is missing: build the release preset`);
  const createMinicc = createRequire(import.meta.url)(path.join(webDir, 'minicc.js'));
  m = await createMinicc({ printErr() {} });
});

// The command's standard output, whatever its status (1 on a syntax error
// or an invalid token).
function native(args, bytes) {
  try {
    return execFileSync(nativeParse, [...args, '-'], { input: bytes, maxBuffer: 1 << 30, stdio: ['pipe', 'pipe', 'ignore'] });
  } catch (e) {
    if (e.status !== 1) throw e;
    return e.stdout;
  }
}

function assertSameAsNative(bytes, what) {
  const lex = JSON.parse(m.lex(bytes));
  assert.deepEqual(lex, JSON.parse(native(['--tokens', '--json'], bytes).toString('utf8')), `tokens of ${what}`);
  const parse = JSON.parse(m.parse(bytes));
  assert.deepEqual(parse, JSON.parse(native(['--json'], bytes).toString('utf8')), `parse of ${what}`);
  return { lex, parse };
}

const inputFiles = [
  ...fs.readdirSync(path.join(sourceDir, 'tests/lit/Inputs')).map((f) => path.join('tests/lit/Inputs', f)),
  ...fs.readdirSync(path.join(sourceDir, 'examples')).map((f) => path.join('examples', f)),
].filter((f) => f.endsWith('.c'));

describe('the module writes the native documents', () => {
  test('for the lit inputs and the examples', () => {
    assert.ok(inputFiles.length > 0);
    for (const file of inputFiles) assertSameAsNative(fs.readFileSync(path.join(sourceDir, file)), file);
  });

  test('for seeded random programs, valid and broken, with NUL and high bytes', () => {
    const next = rng(20261222);
    for (let i = 0; i < 300; i++) {
      const bytes = randomProgram(next);
      assertSameAsNative(bytes, `random program ${i}: ${JSON.stringify(Buffer.from(bytes).toString('latin1'))}`);
    }
  });

  // The edge cases of the input: nothing at all, a lone NUL, text that ends
  // inside a token, the nesting limit and the tree store's limit (a full
  // if/else tree of depth 16 is too large for the store on every target).
  const cases = [
    ['an empty source', ''],
    ['a NUL byte', '\0'],
    ['bytes from 0x80 up', 'return 1 \x80\xff\xe9'],
    ['an unfinished if', 'if (1'],
    ['1000 nested ifs', 'if (1) '.repeat(1000) + 'return 0'],
    ['1001 nested ifs', 'if (1) '.repeat(1001) + 'return 0'],
    ['a tree too large for the store', 'return 1\n' + fullTree(16)],
  ];
  for (const [name, text] of cases) {
    test(`for ${name}`, () => assertSameAsNative(Buffer.from(text, 'latin1'), name));
  }

  test('with the limits as errors without an expected type', () => {
    const nesting = JSON.parse(m.parse(Buffer.from('if (1) '.repeat(1001) + 'return 0')));
    assert.equal(nesting.error.expected, null);
    assert.equal(nesting.error.offset, 7 * 1000);
    const store = JSON.parse(m.parse(Buffer.from('return 1\n' + fullTree(16))));
    assert.equal(store.statements.length, 1);
    assert.deepEqual([store.error.offset, store.error.expected], [9, null]);
  });
});

function fullTree(depth) {
  return depth === 0 ? 'return 0' : `if (1) ${fullTree(depth - 1)} else ${fullTree(depth - 1)}`;
}

describe('the module after an error', () => {
  test('answers the next call as a fresh module would', () => {
    const good = Buffer.from('if (1) return 2 else return 3');
    const first = m.parse(good);
    for (const bad of ['if (1 return 2', 'return', 'else', 'if (1) '.repeat(1001)]) {
      assert.notEqual(JSON.parse(m.parse(Buffer.from(bad))).error, null, bad);
      assert.equal(m.parse(good), first, `after ${bad}`);
    }
  });

  test('throws the report of a fault inside minicc, and goes on', () => {
    const good = Buffer.from('return 1');
    const before = m.parse(good);
    assert.throws(() => m.faultForTests(), /^Error: minicc: main_web\.cpp:\d+: web_run: Assertion `"a fault inside minicc, for the tests"' failed\.$/);
    assert.equal(m.parse(good), before);
    const inUse = m.heapInUse();
    for (let i = 0; i < 100; i++) assert.throws(() => m.faultForTests());
    assert.equal(m.heapInUse(), inUse);
  });

  test('holds no more memory however many runs failed', () => {
    const bad = Buffer.from('return 0\nif (1) if (2 return 3');
    m.parse(bad);
    m.lex(bad);
    const inUse = m.heapInUse();
    for (let i = 0; i < 2000; i++) {
      m.parse(bad);
      m.lex(bad);
    }
    assert.equal(m.heapInUse(), inUse);
  });
});

describe('the module API', () => {
  test('gives each byte of a token as the code point of its value', () => {
    const bytes = Uint8Array.of(0x72, 0x65, 0x74, 0x75, 0x72, 0x6e, 0x20, 0x00, 0xe9, 0xff);
    const tokens = JSON.parse(m.lex(bytes)).tokens;
    const invalid = tokens.filter((t) => t.type === 'TOKEN_INVALID');
    assert.deepEqual(invalid.map((t) => [t.str, t.offset]), [['\0', 7], ['\u00e9', 8], ['\u00ff', 9]]);
    assert.deepEqual(tokens.at(-1), { type: 'TOKEN_EOF', str: '', offset: 10, line: 1, column: 11 });
  });

  test('refuses a source that is not bytes', () => {
    assert.throws(() => m.parse([1, 2, 3]), TypeError);
    assert.throws(() => m.lex(42), TypeError);
  });
});
