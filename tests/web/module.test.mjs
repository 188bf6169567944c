// The WebAssembly module against the native command: for every input, lex()
// and parse() return the same documents as `minicc-parse --tokens --json -`
// and `minicc-parse --json -k --max-errors=0 -` (compared after JSON.parse),
// and a run that ends in a syntax error, a limit or a fault leaves the module
// ready for the next.
//   MINICC_WEB_DIR       the wasm build (minicc.js)
//   MINICC_NATIVE_PARSE  the native minicc-parse
//   MINICC_SOURCE_DIR    the repository (inputs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import { edgeCases, fullTree, inputFiles, litMadeInputs, native, nativeFormat, nativeParse, nativeSteps, PARSE_ARGS,
  someInputs, sourceDir } from './native.mjs';
import { brokenProgram, randomProgram, rng } from './random_programs.mjs';

const webDir = process.env.MINICC_WEB_DIR ?? path.join(sourceDir, 'build/wasm');

let m;
before(async () => {
  assert.ok(fs.existsSync(nativeParse), `the native ${nativeParse} is missing: build the release preset`);
  const createMinicc = createRequire(import.meta.url)(path.join(webDir, 'minicc.js'));
  m = await createMinicc({ printErr() {} });
});

function assertSameAsNative(bytes, what) {
  const lex = JSON.parse(m.lex(bytes));
  assert.deepEqual(lex, JSON.parse(native(['--tokens', '--json'], bytes).toString('utf8')), `tokens of ${what}`);
  const parse = JSON.parse(m.parse(bytes));
  assert.deepEqual(parse, JSON.parse(native(PARSE_ARGS, bytes).toString('utf8')), `parse of ${what}`);
  return { lex, parse };
}

describe('the module writes the native documents', () => {
  test('for the lit inputs and the examples', () => {
    assert.ok(inputFiles.length > 0);
    for (const file of inputFiles) assertSameAsNative(fs.readFileSync(path.join(sourceDir, file)), file);
  });

  test('for the inputs the lit tests make as they run', () => {
    const inputs = litMadeInputs();
    for (const program of ['printf', 'python3']) assert.ok(inputs.some(([what]) => what.includes(`: ${program} `)), program);
    for (const [what, bytes] of inputs) assertSameAsNative(bytes, what);
  });

  test('for seeded random programs, valid and broken, with NUL and high bytes', () => {
    const next = rng(20261222);
    for (let i = 0; i < 300; i++) {
      const bytes = randomProgram(next);
      assertSameAsNative(bytes, `random program ${i}: ${JSON.stringify(Buffer.from(bytes).toString('latin1'))}`);
    }
  });

  test('for seeded random programs with errors in several places', () => {
    const next = rng(20261225);
    for (let i = 0; i < 200; i++) {
      const bytes = brokenProgram(next);
      assertSameAsNative(bytes, `broken program ${i}: ${JSON.stringify(Buffer.from(bytes).toString('latin1'))}`);
    }
  });

  for (const [name, text] of edgeCases) {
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

// count ifs without an else around a statement.
const wrapped = (count, statement) => 'if (1) '.repeat(count) + statement;

// The module is a 32-bit program: a tree record takes half the bytes it takes
// on x86-64 (the native build here), so the page's store holds trees the
// command refuses. A full tree of depth d takes 2^d returns and 2^d - 1
// if/elses, 56 and 72 bytes each on x86-64; an if without an else takes 72.
describe("the tree store follows the module's pointer width", () => {
  const cases = [
    // [what, source, fits in the module, fits in the native store]
    ['depth 13 under one if: the native store to the byte', wrapped(1, fullTree(13)), true, true],
    ['depth 13 under two ifs', wrapped(2, fullTree(13)), true, false],
    ['a full tree of depth 14', fullTree(14), true, false],
    ["depth 14 under one if: the module's store to the byte", wrapped(1, fullTree(14)), true, false],
    ['depth 14 under two ifs', wrapped(2, fullTree(14)), false, false],
    ['a full tree of depth 15', fullTree(15), false, false],
  ];
  const fits = (doc) => {
    if (doc.error === null) return doc.statements.length === 1;
    assert.deepEqual([doc.error.offset, doc.error.expected, doc.statements.length], [0, null, 0]);
    assert.match(doc.error.message, /does not fit the tree store/);
    return false;
  };
  for (const [what, text, inModule, inNative] of cases) {
    test(`for ${what} (${text.length} bytes)`, () => {
      const bytes = Buffer.from(text);
      const page = JSON.parse(m.parse(bytes));
      const command = JSON.parse(native(PARSE_ARGS, bytes).toString('utf8'));
      assert.equal(fits(page), inModule, 'in the module');
      assert.equal(fits(command), inNative, 'natively');
      if (inModule === inNative) assert.deepEqual(page, command);
    });
  }
});

// A document the module cannot hold whole throws; it is never handed back cut
// short as if it were whole. A module of its own has its heap filled up to a
// hole of a few megabytes (the rest taken in blocks by _malloc), so that
// memory runs out for real, in the middle of writing a document.
// A module of its own whose heap is filled up to a hole of a few megabytes
// (the rest taken in blocks by _malloc), so that memory runs out for real;
// give() hands the blocks back.
async function nearlyFullModule() {
  const HOLE = 4 << 20;
  const createMinicc = createRequire(import.meta.url)(path.join(webDir, 'minicc.js'));
  const fresh = await createMinicc({ printErr() {} });
  const inUse = fresh.heapInUse();
  const hole = fresh._malloc(HOLE);
  const blocks = [];
  for (let size = 1 << 26; size >= 16; size >>= 1) {
    for (let p = fresh._malloc(size); p !== 0; p = fresh._malloc(size)) blocks.push(p);
  }
  fresh._free(hole);
  return { fresh, inUse, give: () => blocks.forEach((p) => fresh._free(p)) };
}

describe('a document too large for memory', () => {
  const HOLE = 4 << 20;
  const runs = [
    // [name, source of n units]: the listing takes about 60 bytes a token,
    // the document about 200 a statement.
    ['lex', (n) => '('.repeat(n)],
    ['parse', (n) => 'return 1\n'.repeat(n)],
  ];
  for (const [name, source] of runs) {
    test(`throws from ${name}, and gives its memory back`, async () => {
      const { fresh, inUse, give } = await nearlyFullModule();
      let whole = 0;
      let threw = 0;
      for (let n = 1000; n <= 1 << 17; n *= 2) {
        const bytes = Buffer.from(source(n));
        let text;
        try {
          text = fresh[name](bytes);
        } catch (e) {
          assert.match(e.message, /^minicc: out of memory/);
          threw++;
          continue;
        }
        assert.equal(text, m[name](bytes), `the document of ${n} is whole`);
        whole++;
      }
      assert.ok(whole > 0 && threw > 0, `${whole} whole and ${threw} too large`);
      give();
      assert.ok(fresh.heapInUse() <= inUse + (1 << 16), 'the runs hold no memory');
      const bytes = Buffer.from(source(1 << 17));
      assert.equal(fresh[name](bytes), m[name](bytes));
    });
  }

  // The documents read record by record: the document, or later its
  // tokens, may not fit; either throws, and the module goes on. Statements
  // make the document large; a run of '(' is one error and many tokens.
  test('throws from api.parse and from a document\'s tokens, and gives the memory back', async () => {
    const { fresh, inUse, give } = await nearlyFullModule();
    const thrown = { parse: 0, tokens: 0 };
    let whole = 0;
    for (let n = 1000; n <= 1 << 19; n *= 2) {
      for (const [unit, tokens] of [['return 1\n', 2], ['(', 1]]) {
        const bytes = Buffer.from(unit.repeat(n));
        let doc;
        try {
          doc = fresh.api.parse(bytes);
        } catch (e) {
          assert.match(e.message, /^minicc: out of memory/);
          thrown.parse++;
          continue;
        }
        try {
          assert.equal(doc.tokens.length, tokens * n + 1);
          whole++;
        } catch (e) {
          assert.match(e.message, /^minicc: out of memory listing the tokens/);
          thrown.tokens++;
        } finally {
          doc.delete();
        }
      }
    }
    assert.ok(whole > 0 && thrown.parse > 0 && thrown.tokens > 0, JSON.stringify({ whole, ...thrown }));
    give();
    assert.ok(fresh.heapInUse() <= inUse + (1 << 16), 'the runs hold no memory');
    const bytes = Buffer.from('return 1\n'.repeat(1 << 17));
    const doc = fresh.api.parse(bytes);
    assert.equal(doc.tokens.length, 2 * (1 << 17) + 1);
    doc.delete();
  });
});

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

describe('the documents of the API', () => {
  test('given back by delete(), all they made included', () => {
    const bytes = Buffer.from('if 1 return 2\nretrun 3\nif (1 return 4\n'.repeat(50));
    const use = () => {
      const doc = m.api.parse(bytes);
      void [doc.errors, doc.tokens, doc.steps, doc.toJSON()];
      doc.delete();
    };
    use();
    const inUse = m.heapInUse();
    for (let i = 0; i < 200; i++) use();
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

// The steps of the reading as `minicc-parse --trace --json -k` writes them,
// made from the module's records (struct minicc_step, 13 words each) and the
// document's errors: the test's own reading of the record layout.
const TOKEN_NAMES = ['TOKEN_INVALID', 'TOKEN_EOF', 'TOKEN_IDENTIFIER', 'TOKEN_CONSTANT', 'TOKEN_INT', 'TOKEN_VOID',
  'TOKEN_RETURN', 'TOKEN_IF', 'TOKEN_ELSE', 'TOKEN_LPAREN', 'TOKEN_RPAREN', 'TOKEN_LBRACE', 'TOKEN_RBRACE',
  'TOKEN_SEMICOLON'];
const STEP_NAMES = ['enter', 'look', 'take', 'else', 'no-else', 'leave', 'error', 'skip', 'resume', 'limit', 'close-if'];
const RULES = ['statement', 'line', 'comment', 'nesting', 'after', 'end'];

function tracedSteps(bytes) {
  const words = m.steps(bytes);
  assert.equal(words.length % m.STEP_WORDS, 0);
  const errors = JSON.parse(m.parse(bytes)).errors;
  const source = Buffer.from(bytes);
  const steps = [];
  for (let k = 0; k < words.length; k += m.STEP_WORDS) {
    const [kind, depth, type, offset, line, column, end, otherOffset, otherLine, otherColumn, statement, rule, error] =
      words.subarray(k, k + m.STEP_WORDS);
    const step = { step: STEP_NAMES[kind], offset, line, column, depth };
    const other = { offset: otherOffset, line: otherLine, column: otherColumn };
    if (step.step !== 'leave') {
      step.token = TOKEN_NAMES[type];
      step.text = source.subarray(offset, end).toString('latin1');
    }
    if (step.step === 'else' || step.step === 'no-else') step.if = other;
    if (step.step === 'leave') Object.assign(step, { statement: ['STATEMENT_RETURN', 'STATEMENT_IF_ELSE'][statement], start: other });
    if (step.step === 'error' || step.step === 'limit') step.message = errors[error].message;
    if (step.step === 'resume') step.rule = RULES[rule];
    if (step.step === 'skip') {
      const [c, next] = [bytes[offset], bytes[offset + 1]];
      step.comment = type === 0 && (c === 0x23 || (c === 0x2f && (next === 0x2f || next === 0x2a)));
    }
    steps.push(step);
  }
  return steps;
}

describe('the steps, the layout and the fixes', () => {
  test('the steps are those of minicc-parse --trace --json -k', () => {
    // As text: a deep comparison of the millions of steps of the largest
    // inputs would take minutes.
    for (const [what, bytes] of someInputs()) {
      assert.equal(JSON.stringify(tracedSteps(bytes)), JSON.stringify(nativeSteps(bytes)), what);
    }
  });

  test('format is minicc-format, and refuses a source with errors with its first', () => {
    for (const [what, bytes] of someInputs()) {
      const page = m.format(bytes);
      const command = nativeFormat([], bytes);
      const parse = JSON.parse(m.parse(bytes));
      if (command.status === 0) {
        assert.deepEqual([page.status, page.text], ['done', command.text], what);
      } else {
        assert.deepEqual([page.status, page.text, page.count], ['errors', parse.errors[0].message, parse.errors.length], what);
      }
    }
  });

  test('fixAll then format is minicc-format --fix; what it leaves has no fix left', () => {
    let fixed = 0;
    for (const [what, bytes] of someInputs()) {
      const page = m.fixAll(bytes);
      const command = nativeFormat(['--fix'], bytes);
      const left = JSON.parse(m.parse(Buffer.from(page.text, 'utf8'))).errors;
      if (page.status === 'done') {
        assert.deepEqual(left, [], what);
        assert.equal(m.format(page.text).text, command.text, what);
        if (page.count > 0) fixed++;
      } else {
        assert.equal(page.status, 'errors-left', what);
        assert.ok(left.length > 0 && command.status === 1, what);
      }
    }
    assert.ok(fixed > 0);
  });

  test('hold no memory from call to call', () => {
    const bytes = Buffer.from('if 1 return 2\nretrun 3\n'.repeat(50));
    m.steps(bytes);
    m.fixAll(bytes);
    m.format(bytes);
    const inUse = m.heapInUse();
    for (let i = 0; i < 200; i++) {
      m.steps(bytes);
      m.fixAll(bytes);
      m.format(bytes);
    }
    assert.equal(m.heapInUse(), inUse);
  });
});
