// The npm package as a user gets it: its tarball installed into a fresh
// folder and imported by name. Its documents, read from the module's
// records, must equal the native command's JSON on every input; bad input
// is refused with an exception, never by ending the process; a deleted
// document throws on every use.
//   MINICC_PACKAGE, MINICC_NPM           the tarball, npm (install_package.mjs)
//   MINICC_NATIVE_PARSE, MINICC_SOURCE_DIR  the command, the inputs (native.mjs)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { importPackage, installPackage, projectVersion } from './install_package.mjs';
import { edgeCases, inputFiles, litMadeInputs, native, nativeDocument, nativeFormat, nativeParse, nativeSteps,
  someInputs, sourceDir } from './native.mjs';
import { brokenProgram, randomProgram, rng } from './random_programs.mjs';

let dir;
let minicc;
before(async () => {
  assert.ok(fs.existsSync(nativeParse), `the native ${nativeParse} is missing: build the release preset`);
  dir = installPackage();
  minicc = await importPackage(dir);
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// The document's data against the command's, keys in the command's order.
function assertSameAsNative(bytes, what) {
  const doc = minicc.parse(bytes);
  try {
    assert.equal(JSON.stringify(doc), JSON.stringify(nativeDocument(bytes)), what);
  } finally {
    doc.delete();
  }
}

describe('the package as installed', () => {
  test('says what it holds and takes its version from the project', () => {
    const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'node_modules/minicc/package.json'), 'utf8'));
    assert.equal(pkg.version, projectVersion);
    assert.equal(pkg.type, 'module');
    assert.deepEqual(pkg.exports['.'], { types: './index.d.ts', default: './index.js' });
    const installed = fs.readdirSync(path.join(dir, 'node_modules/minicc')).sort();
    assert.deepEqual(installed, ['README.md', 'index.d.ts', 'index.js', 'minicc_module.js', 'package.json']);
  });

  test('refuses every call before init(), then loads once and leaves the process its handlers', async () => {
    assert.throws(() => minicc.parse('return 1'), /call and await init\(\) first/);
    assert.throws(() => minicc.format('return 1'), /init\(\)/);
    // A module that set handlers of its own here would end the user's
    // program on any unhandled rejection, its own or not.
    const events = ['unhandledRejection', 'uncaughtException', 'exit'];
    const handlers = events.map((e) => process.listenerCount(e));
    const first = minicc.init();
    assert.equal(minicc.init(), first);
    await first;
    assert.deepEqual(events.map((e) => process.listenerCount(e)), handlers);
    assert.equal(minicc.parse('return 1').statements.length, 1);
  });
});

// A TypeScript program that uses every export as the types say, and a few
// uses the types must refuse (@ts-expect-error fails where none is refused).
const TYPED_USE = `import { init, parse, format, fix, steps, Document, SyntaxErrors, MAX_SOURCE_BYTES } from 'minicc';
import type { ParseError, Point, Statement, Step, Token } from 'minicc';

await init();
const doc: Document = parse(new Uint8Array([114, 101, 116, 117, 114, 110, 32, 49]));
const top: Statement | undefined = doc.statements[0];
const start: Point | undefined = top?.start;
const kinds: ('return' | 'if')[] = [...doc.nodes()].map((s) => s.kind);
const child: Statement | null = top ? top.then ?? top.else : null;
const errors: readonly ParseError[] = doc.errors;
const fixed: string | undefined = errors[0]?.fix?.[0]?.text;
const tokens: readonly Token[] = doc.tokens;
const done: readonly Step[] = steps('return 1');
const text: string = format('return 1');
const bytes: Uint8Array = fix(new Uint8Array(0));
const json: object = doc.toJSON();
const either: string | Uint8Array = fix(Math.random() < 0.5 ? 'return 1' : new Uint8Array(0));
doc.delete();
try {
  format('if (1');
} catch (e) {
  if (e instanceof SyntaxErrors) console.log(e.errors.length);
}
console.log(start, kinds, child, fixed, tokens, done, text, bytes, json, either, MAX_SOURCE_BYTES, doc.deleted);
// @ts-expect-error: a number is no source
parse(42);
// @ts-expect-error: a string in is a string out
const wrong: Uint8Array = fix('return 1');
// @ts-expect-error: no such field
console.log(doc.statements[0]?.children, wrong);
`;

describe('the types', () => {
  test('check a program that uses the API, and refuse what it is not', () => {
    let tsc;
    try {
      tsc = createRequire(import.meta.url).resolve('typescript/bin/tsc');
    } catch {
      throw new Error('typescript is missing: run `npm ci` in tests/web');
    }
    fs.writeFileSync(path.join(dir, 'use.ts'), TYPED_USE);
    try {
      execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
        '--moduleResolution', 'nodenext', 'use.ts'], { cwd: dir, encoding: 'utf8' });
    } catch (e) {
      assert.fail(`tsc: ${e.stdout}${e.stderr}`);
    }
  });
});

describe('toJSON() is the command\'s document', () => {
  before(() => minicc.init());

  test('for the lit inputs and the examples', () => {
    assert.ok(inputFiles.length > 0);
    for (const file of inputFiles) assertSameAsNative(fs.readFileSync(path.join(sourceDir, file)), file);
  });

  test('for the inputs the lit tests make as they run', () => {
    for (const [what, bytes] of litMadeInputs()) assertSameAsNative(bytes, what);
  });

  test('for seeded random programs, valid and broken, with NUL and high bytes', () => {
    const next = rng(20261226);
    for (let i = 0; i < 300; i++) assertSameAsNative(randomProgram(next), `random program ${i}`);
    for (let i = 0; i < 200; i++) assertSameAsNative(brokenProgram(next), `broken program ${i}`);
  });

  for (const [name, text] of edgeCases) {
    test(`for ${name}`, () => assertSameAsNative(Buffer.from(text, 'latin1'), name));
  }

  test('for a string, as its UTF-8 bytes', () => {
    const text = 'if (1) return 2 // \u00e9\u4e2d\ud83d\ude00\nif (\u00e9 return 3';
    assertSameAsNative(Buffer.from(text, 'utf8'), 'UTF-8');
    assert.deepEqual(minicc.parse(text).toJSON(), minicc.parse(Buffer.from(text, 'utf8')).toJSON());
    // A lone surrogate has no UTF-8: TextEncoder's U+FFFD stands for it.
    assert.deepEqual(minicc.parse('return 1 \ud800').toJSON(), minicc.parse(Buffer.from('return 1 \ufffd')).toJSON());
  });
});

// The records beyond the JSON: tokens, steps, the tree's links and points.
describe('the records', () => {
  before(() => minicc.init());

  test('tokens are those of minicc-parse --tokens --json, with end points', () => {
    for (const [what, bytes] of someInputs()) {
      const doc = minicc.parse(bytes);
      const expected = JSON.parse(native(['--tokens', '--json'], bytes).toString('utf8')).tokens;
      assert.deepEqual(doc.tokens.map((t) => ({ type: t.type, str: t.text, offset: t.start.offset, line: t.start.line,
        column: t.start.column })), expected, what);
      for (const t of doc.tokens) {
        assert.deepEqual(t.end, { line: t.start.line, column: t.start.column + t.text.length,
          offset: t.start.offset + t.text.length }, what);
      }
      doc.delete();
    }
  });

  test('steps are those of minicc-parse --trace --json -k', () => {
    for (const [what, bytes] of someInputs()) {
      const source = Buffer.from(bytes);
      const doc = minicc.parse(bytes);
      const errors = doc.errors;
      const traced = doc.steps.map((s) => {
        const step = { step: s.kind, offset: s.place.offset, line: s.place.line, column: s.place.column, depth: s.depth };
        if (s.kind !== 'leave') {
          step.token = s.tokenType;
          step.text = source.subarray(s.start.offset, s.end.offset).toString('latin1');
        }
        if (s.kind === 'else' || s.kind === 'no-else') step.if = s.other;
        if (s.kind === 'leave') Object.assign(step, { statement: s.statementType, start: s.start });
        if (s.kind === 'error' || s.kind === 'limit') step.message = errors[s.error].message;
        if (s.kind === 'resume') step.rule = s.rule;
        return step;
      });
      // The comment flag of a skip is the trace's own reading of the bytes.
      const expected = nativeSteps(bytes).map((s) => {
        delete s.comment;
        for (const key of ['if', 'start']) if (s[key]) s[key] = { line: s[key].line, column: s[key].column, offset: s[key].offset };
        return s;
      });
      assert.equal(JSON.stringify(traced), JSON.stringify(expected), what);
      assert.deepEqual(minicc.steps(bytes), doc.steps, what);
      doc.delete();
    }
  });

  test('the tree links each statement to its parent and children, nodes() in file order', () => {
    const doc = minicc.parse('if (1) if (2) return 3 else return 4\nreturn 5\nif (6) return 7');
    const all = [...doc.nodes()];
    assert.deepEqual(all.map((s) => [s.kind, s.constant]),
      [['if', '1'], ['if', '2'], ['return', '3'], ['return', '4'], ['return', '5'], ['if', '6'], ['return', '7']]);
    assert.deepEqual(doc.statements, [all[0], all[4], all[5]]);
    assert.deepEqual([...all[0].descendants()], all.slice(1, 4));
    assert.equal(all[1].parent, all[0]);
    assert.equal(all[0].parent, null);
    assert.equal(all[1].then, all[2]);
    assert.equal(all[1].else, all[3]);
    assert.equal(all[5].else, null);
    assert.equal(all[1].elseOffset, 23);
    assert.equal(all[4].then, null);
    assert.deepEqual([all[3].start, all[3].end], [{ line: 1, column: 29, offset: 28 }, { line: 1, column: 37, offset: 36 }]);
    assert.deepEqual([all[6].constantStart, all[6].constantEnd], [{ line: 3, column: 15, offset: 60 }, 61]);
    doc.delete();
  });

  test('errors carry their fix and related places', () => {
    const doc = minicc.parse('if (1 return 2\nretrun 3\n');
    const [paren, name] = doc.errors;
    assert.equal(paren.kind, 'expected_token');
    assert.deepEqual(paren.fix, [{ start: { line: 1, column: 6, offset: 5 }, end: { line: 1, column: 6, offset: 5 }, text: ')' }]);
    assert.deepEqual(paren.related, [{ place: { line: 1, column: 4, offset: 3 }, message: "to match this '('" }]);
    assert.equal(name.kind, 'expected_statement');
    assert.equal(name.note, "did you mean 'return'?");
    assert.equal(name.fix[0].text, 'return');
    assert.equal(minicc.parse('return').errors[0].fix, null);
    doc.delete();
  });
});

describe('format and fix', () => {
  before(() => minicc.init());

  test('format is minicc-format, and throws SyntaxErrors with every error of a source that has some', () => {
    for (const [what, bytes] of someInputs()) {
      const command = nativeFormat([], bytes);
      if (command.status === 0) {
        assert.equal(Buffer.from(minicc.format(bytes)).toString('utf8'), command.text, what);
        assert.equal(minicc.format(Buffer.from(bytes).toString('latin1')).length >= 0, true);
        continue;
      }
      const doc = minicc.parse(bytes);
      assert.throws(() => minicc.format(bytes), (e) => {
        assert.ok(e instanceof minicc.SyntaxErrors && e instanceof Error, what);
        assert.deepEqual(e.errors, doc.errors, what);
        assert.match(e.message, new RegExp(`^minicc: ${doc.errors[0].place.line}:${doc.errors[0].place.column}: `));
        return true;
      });
      doc.delete();
    }
  });

  test('fix then format is minicc-format --fix; a string in is a string out, bytes in bytes out', () => {
    for (const [what, bytes] of someInputs()) {
      const fixed = minicc.fix(bytes);
      assert.ok(fixed instanceof Uint8Array, what);
      const command = nativeFormat(['--fix'], bytes);
      const left = minicc.parse(fixed);
      if (left.errors.length === 0) assert.equal(Buffer.from(minicc.format(fixed)).toString('utf8'), command.text, what);
      else assert.equal(command.status, 1, what);
      left.delete();
    }
    assert.equal(minicc.fix('retrun 3 ;\n'), 'return 3 \n');
    // Bytes that are no UTF-8 come back as they were.
    assert.deepEqual(minicc.fix(Uint8Array.of(0x72, 0x65, 0x74, 0x75, 0x72, 0x6e, 0x20, 0x31, 0x20, 0x80)),
      Uint8Array.of(0x72, 0x65, 0x74, 0x75, 0x72, 0x6e, 0x20, 0x31, 0x20, 0x80));
    assert.equal(minicc.format('return  1'), 'return 1\n');
  });
});

describe('bad input', () => {
  before(() => minicc.init());

  const notSources = [['a number', 42], ['null', null], ['undefined', undefined], ['an array', [114, 101]],
    ['an ArrayBuffer', new ArrayBuffer(4)], ['a Uint16Array', new Uint16Array(2)], ['an object', { length: 3 }]];
  for (const call of ['parse', 'format', 'fix', 'steps']) {
    test(`${call} throws a TypeError for what is not a source`, () => {
      for (const [what, value] of notSources) {
        assert.throws(() => minicc[call](value), (e) => e instanceof TypeError &&
          e.message.startsWith(`minicc.${call}: the source must be a string or a Uint8Array`), what);
      }
    });
  }

  test('a source over the limit is a RangeError, and the module goes on', () => {
    // Never touched, so never really taken from the system.
    const huge = new Uint8Array(minicc.MAX_SOURCE_BYTES + 1);
    for (const call of ['parse', 'format', 'fix']) assert.throws(() => minicc[call](huge), RangeError);
    assertSameAsNative(Buffer.from('return 1'), 'after');
  });

  test('NUL bytes and bytes that are no UTF-8 are invalid tokens, as natively', () => {
    const bytes = Uint8Array.of(0x72, 0x65, 0x74, 0x75, 0x72, 0x6e, 0x20, 0x00, 0xc3, 0x28, 0xff, 0x0a, 0x69, 0x66, 0x20,
      0x28, 0xe2, 0x82, 0x29, 0x20, 0x72, 0x65, 0x74, 0x75, 0x72, 0x6e, 0x20, 0x31);
    assertSameAsNative(bytes, 'NUL and broken UTF-8');
    const doc = minicc.parse(bytes);
    assert.deepEqual(doc.tokens.filter((t) => t.type === 'TOKEN_INVALID').map((t) => [t.text, t.start.offset]),
      [['\0', 7], ['\u00c3', 8], ['\u00ff', 10], ['\u00e2', 16], ['\u0082', 17]]);
    doc.delete();
  });

  test('the source is copied: changing the caller\'s bytes changes no document', () => {
    const bytes = Buffer.from('return 1');
    const doc = minicc.parse(bytes);
    bytes[7] = 0x39;
    assert.equal(doc.statements[0].constant, '1');
    assert.equal(doc.tokens[1].text, '1');
    doc.delete();
  });
});

describe('a deleted document', () => {
  before(() => minicc.init());

  test('throws on every use, keeps what was read from it, and deletes once', () => {
    const doc = minicc.parse('if (1 return 2\nif (1) return 3 else return 4');
    const statement = doc.statements[0];
    const error = doc.errors[0];
    const json = doc.toJSON();
    assert.equal(doc.deleted, false);
    doc.delete();
    assert.equal(doc.deleted, true);
    const uses = {
      statements: () => doc.statements, errors: () => doc.errors, tokens: () => doc.tokens, steps: () => doc.steps,
      nodes: () => [...doc.nodes()], toJSON: () => doc.toJSON(), stringify: () => JSON.stringify(doc),
      'a statement\'s kind': () => statement.kind, 'a statement\'s child': () => statement.then,
      'a statement\'s start': () => statement.start,
    };
    for (const [what, use] of Object.entries(uses)) assert.throws(use, /^Error: minicc: the document was deleted$/, what);
    assert.equal(error.message, "expected ')' after the condition, found 'return'");
    assert.equal(json.statements.length, 2);
    doc.delete();
    assertSameAsNative(Buffer.from('if (1 return 2'), 'after');
  });

  test('many parsed and deleted leave the module as it was', () => {
    const bytes = Buffer.from('if 1 return 2\nretrun 3\n'.repeat(200));
    const first = JSON.stringify(minicc.parse(bytes));
    for (let i = 0; i < 500; i++) {
      const doc = minicc.parse(bytes);
      void doc.tokens;
      void doc.steps;
      doc.delete();
    }
    assert.equal(JSON.stringify(minicc.parse(bytes)), first);
  });
});
