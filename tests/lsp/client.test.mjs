// minicc-lsp driven by a real JSON-RPC client (vscode-jsonrpc, as VS Code's
// language client uses it): the lifecycle, every request, positions in both
// encodings with astral characters, and bad input.
//   MINICC_LSP     the server (default build/release/minicc-lsp)
//   MINICC_PARSE   minicc-parse, whose -k errors the diagnostics must equal
//   MINICC_FORMAT  minicc-format, whose text the formatting edits must make
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import rpc from 'vscode-jsonrpc/node.js';

const sourceDir = fileURLToPath(new URL('../..', import.meta.url));
const buildDir = path.join(sourceDir, 'build/release');
const serverPath = process.env.MINICC_LSP ?? path.join(buildDir, 'minicc-lsp');
const parsePath = process.env.MINICC_PARSE ?? path.join(buildDir, 'minicc-parse');
const formatPath = process.env.MINICC_FORMAT ?? path.join(buildDir, 'minicc-format');

const uri = 'file:///work/a.c';

// A server process with a client connection over its standard streams.
function startServer() {
  const proc = spawn(serverPath, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  const conn = rpc.createMessageConnection(new rpc.StreamMessageReader(proc.stdout),
    new rpc.StreamMessageWriter(proc.stdin));
  // Every publishDiagnostics, in order, and the waiters for the next ones.
  const published = [];
  const waiters = [];
  conn.onNotification('textDocument/publishDiagnostics', (params) => {
    published.push(params);
    while (waiters.length) waiters.shift()();
  });
  // Every window/showMessage, in order.
  const shown = [];
  conn.onNotification('window/showMessage', (params) => shown.push(params));
  conn.listen();
  return {
    proc, conn, exited, published, shown,
    stderr: () => stderr,
    // The next publishDiagnostics after those already taken.
    async nextDiagnostics() {
      while (published.length === 0) await new Promise((resolve) => waiters.push(resolve));
      return published.shift();
    },
  };
}

async function initialized(capabilities = {}) {
  const s = startServer();
  const result = await s.conn.sendRequest('initialize', { processId: null, rootUri: null, capabilities });
  s.conn.sendNotification('initialized', {});
  s.result = result;
  return s;
}

async function stop(s) {
  await s.conn.sendRequest('shutdown');
  s.conn.sendNotification('exit');
  const { code, signal } = await s.exited;
  s.conn.dispose();
  assert.equal(signal, null);
  assert.equal(code, 0);
}

async function open(s, text, version = 1) {
  s.conn.sendNotification('textDocument/didOpen', { textDocument: { uri, languageId: 'minicc', version, text } });
  return s.nextDiagnostics();
}

async function change(s, version, contentChanges) {
  s.conn.sendNotification('textDocument/didChange', { textDocument: { uri, version }, contentChanges });
  return s.nextDiagnostics();
}

async function rejected(promise) {
  try {
    await promise;
  } catch (e) {
    return { code: e.code, message: e.message };
  }
  assert.fail('the request did not fail');
}

const doc = { textDocument: { uri } };
const pos = (line, character) => ({ line, character });
const range = (l1, c1, l2, c2) => ({ start: pos(l1, c1), end: pos(l2, c2) });

// minicc-parse -k's errors for the same text, the messages that the
// diagnostics must carry.
function parseErrors(text) {
  let out;
  try {
    out = execFileSync(parsePath, ['--json', '-k', '--max-errors=0', '-'], { input: text, stdio: ['pipe', 'pipe', 'ignore'], maxBuffer: 1 << 28 });
  } catch (e) {
    out = e.stdout;
  }
  return JSON.parse(out.toString('utf8')).errors ?? [];
}

describe('lifecycle', () => {
  test('a request before initialize is refused; initialize answers capabilities', async () => {
    const s = startServer();
    assert.equal((await rejected(s.conn.sendRequest('textDocument/hover', { ...doc, position: pos(0, 0) }))).code, -32002);
    assert.equal((await rejected(s.conn.sendRequest('shutdown'))).code, -32002);
    const result = await s.conn.sendRequest('initialize', { processId: null, rootUri: null, capabilities: {} });
    const c = result.capabilities;
    assert.equal(c.positionEncoding, 'utf-16');
    assert.deepEqual(c.textDocumentSync, { openClose: true, change: 2 });
    assert.deepEqual(c.semanticTokensProvider.legend.tokenTypes, ['keyword', 'number', 'variable', 'operator', 'invalid']);
    assert.equal(c.semanticTokensProvider.full, true);
    assert.deepEqual(c.codeActionProvider, { codeActionKinds: ['quickfix', 'source.fixAll'] });
    assert.ok(c.completionProvider);
    for (const p of ['documentSymbolProvider', 'foldingRangeProvider', 'selectionRangeProvider',
      'documentHighlightProvider', 'hoverProvider', 'documentFormattingProvider',
      'documentRangeFormattingProvider', 'definitionProvider']) {
      assert.equal(c[p], true, p);
    }
    assert.equal(result.serverInfo.name, 'minicc-lsp');
    assert.equal((await rejected(s.conn.sendRequest('initialize', { capabilities: {} }))).code, -32600);
    await stop(s);
  });

  test('utf-8 positions only when the client offers them', async () => {
    for (const [offered, chosen] of [[['utf-8', 'utf-16'], 'utf-8'], [['utf-32', 'utf-16'], 'utf-16'], [['utf-16', 'utf-8'], 'utf-8']]) {
      const s = await initialized({ general: { positionEncodings: offered } });
      assert.equal(s.result.capabilities.positionEncoding, chosen, offered.join());
      await stop(s);
    }
  });

  test('unknown requests fail, unknown notifications and $/ ones are taken in silence', async () => {
    const s = await initialized();
    assert.equal((await rejected(s.conn.sendRequest('textDocument/references', { ...doc, position: pos(0, 0) }))).code, -32601);
    // A notification's method sent as a request is no request the server knows.
    assert.equal((await rejected(s.conn.sendRequest('textDocument/didOpen', {}))).code, -32601);
    s.conn.sendNotification('$/cancelRequest', { id: 1 });
    s.conn.sendNotification('$/setTrace', { value: 'verbose' });
    s.conn.sendNotification('workspace/didChangeConfiguration', { settings: {} });
    s.conn.sendNotification('$/unknown', {});
    const d = await open(s, 'return 1');
    assert.deepEqual(d.diagnostics, []);
    await stop(s);
  });

  test('after shutdown only exit is taken; exit without shutdown is status 1', async () => {
    const s = await initialized();
    assert.equal(await s.conn.sendRequest('shutdown'), null);
    assert.equal((await rejected(s.conn.sendRequest('textDocument/documentSymbol', doc))).code, -32600);
    s.conn.sendNotification('exit');
    assert.deepEqual(await s.exited, { code: 0, signal: null });

    const t = await initialized();
    t.conn.sendNotification('exit');
    assert.deepEqual(await t.exited, { code: 1, signal: null });
  });
});

describe('diagnostics', () => {
  test('every error with its token range, message and note, as minicc-parse -k reports them', async () => {
    const s = await initialized();
    const text = 'if (1) return 2 else retrun 3\nreturn x\n\nif (\n';
    const d = await open(s, text, 7);
    assert.equal(d.uri, uri);
    assert.equal(d.version, 7);
    const expected = parseErrors(text);
    assert.equal(expected.length, 3);
    assert.deepEqual(d.diagnostics.map((x) => x.message),
      expected.map((e) => (e.note ? `${e.message}\n${e.note}` : e.message)));
    assert.deepEqual(d.diagnostics[0], {
      range: range(0, 21, 0, 27), severity: 1, source: 'minicc',
      message: "expected a statement ('if' or 'return') after 'else', found identifier 'retrun'\ndid you mean 'return'?",
      code: 'expected-statement', codeDescription: { href: d.diagnostics[0].codeDescription.href },
    });
    assert.deepEqual(d.diagnostics[1].range, range(1, 7, 1, 8));
    // At the end of the document: an empty range there.
    assert.deepEqual(d.diagnostics[2].range, range(4, 0, 4, 0));
    await stop(s);
  });

  test('after an error the reading goes on where minicc-parse -k goes on', async () => {
    // Each text with the ranges of its errors: at the next line's first
    // token (not a parenthesis or a constant) when that comes before the
    // next if or return; over a comment whole.
    const cases = [
      ['return x\nint y\n', [range(0, 7, 0, 8), range(1, 0, 1, 3)]],
      ['if (1 return 2\nint x\nreturn 3', [range(0, 6, 0, 12), range(1, 0, 1, 3)]],
      ['return x\n(1) 2\nreturn 3', [range(0, 7, 0, 8)]],
      ['return 1 /* c\nreturn x */ return 2', [range(0, 9, 0, 10)]],
      ['return 1 // return x\nreturn 2', [range(0, 9, 0, 10)]],
      ['# include\nreturn 1', [range(0, 0, 0, 1)]],
    ];
    const s = await initialized();
    let version = 1;
    for (const [text, ranges] of cases) {
      const d = await (version === 1 ? open(s, text) : change(s, version, [{ text }]));
      version++;
      assert.deepEqual(d.diagnostics.map((x) => x.range), ranges, JSON.stringify(text));
      assert.deepEqual(d.diagnostics.map((x) => x.message.split('\n')[0]),
        parseErrors(text).map((e) => e.message), JSON.stringify(text));
    }
    await stop(s);
  });

  test('a change is answered with its diagnostics; a clean text and a close give an empty list', async () => {
    const s = await initialized();
    assert.equal((await open(s, 'if (1) return')).diagnostics.length, 1);
    const fixed = await change(s, 2, [{ range: range(0, 13, 0, 13), text: ' 2' }]);
    assert.equal(fixed.version, 2);
    assert.deepEqual(fixed.diagnostics, []);
    const broken = await change(s, 3, [{ text: 'else' }]);
    assert.equal(broken.diagnostics.length, 1);
    s.conn.sendNotification('textDocument/didClose', doc);
    const closed = await s.nextDiagnostics();
    assert.equal(closed.uri, uri);
    assert.deepEqual(closed.diagnostics, []);
    await stop(s);
  });

  test('up to 1000 errors, then "too many errors" at the first one left out', async () => {
    const s = await initialized();
    const d = await open(s, 'return x\n'.repeat(1005));
    assert.equal(d.diagnostics.length, 1001);
    assert.deepEqual(d.diagnostics[999].range, range(999, 7, 999, 8));
    assert.equal(d.diagnostics[1000].message, 'too many errors');
    assert.deepEqual(d.diagnostics[1000].range, range(1000, 7, 1000, 8));
    await stop(s);
  });

  test('the limits: the nesting limit at its if, the tree store at the statement\'s first token', async () => {
    const s = await initialized();
    const nested = 'if (1) '.repeat(1001) + 'return 1';
    const n = await open(s, nested);
    assert.equal(n.diagnostics.length, 1);
    assert.deepEqual(n.diagnostics[0].range, range(0, 7000, 0, 7002));
    assert.equal(n.diagnostics[0].message, parseErrors(nested)[0].message);
    // A full if/else tree of depth 15 takes more than the 1 MiB tree store.
    const tree = (depth) => (depth === 0 ? 'return 1' : `if (1) ${tree(depth - 1)} else ${tree(depth - 1)}`);
    const big = await change(s, 2, [{ text: `return 0\n\n  ${tree(15)} return 2\n` }]);
    assert.equal(big.diagnostics.length, 1);
    assert.match(big.diagnostics[0].message, /does not fit the tree store/);
    assert.deepEqual(big.diagnostics[0].range, range(2, 2, 2, 4));
    await stop(s);
  });
});

// The semantic tokens' data as [line, character, length, type] rows.
function decode(data) {
  const rows = [];
  let line = 0;
  let character = 0;
  for (let i = 0; i < data.length; i += 5) {
    if (data[i] !== 0) character = 0;
    line += data[i];
    character += data[i + 1];
    rows.push([line, character, data[i + 2], data[i + 3]]);
    assert.equal(data[i + 4], 0);
  }
  return rows;
}

describe('positions', () => {
  // 😀 is 4 bytes of UTF-8 and 2 UTF-16 units, é 2 bytes and 1 unit: the
  // lexer sees each as one invalid token.
  const text = 'if (1) return 😀 é\nreturn 2\r\nreturn 3';
  const cases = [
    {
      encoding: 'utf-16',
      tokens: [[0, 0, 2, 0], [0, 3, 1, 3], [0, 4, 1, 1], [0, 5, 1, 3], [0, 7, 6, 0], [0, 14, 2, 4], [0, 17, 1, 4],
        [1, 0, 6, 0], [1, 7, 1, 1], [2, 0, 6, 0], [2, 7, 1, 1]],
      emoji: range(0, 14, 0, 16),
      // Inside the surrogate pair the range covers the whole character.
      inside: pos(0, 15),
      afterEmoji: 16,
    },
    {
      encoding: 'utf-8',
      tokens: [[0, 0, 2, 0], [0, 3, 1, 3], [0, 4, 1, 1], [0, 5, 1, 3], [0, 7, 6, 0], [0, 14, 4, 4], [0, 19, 2, 4],
        [1, 0, 6, 0], [1, 7, 1, 1], [2, 0, 6, 0], [2, 7, 1, 1]],
      emoji: range(0, 14, 0, 18),
      inside: pos(0, 16),
      afterEmoji: 18,
    },
  ];
  for (const c of cases) {
    test(`${c.encoding}: tokens, diagnostics and edits around astral characters`, async () => {
      const s = await initialized({ general: { positionEncodings: [c.encoding] } });
      const d = await open(s, text);
      assert.deepEqual(d.diagnostics.map((x) => x.range), [c.emoji]);
      const tokens = await s.conn.sendRequest('textDocument/semanticTokens/full', doc);
      assert.deepEqual(decode(tokens.data), c.tokens);
      // Hover inside the character names the whole of it.
      const h = await s.conn.sendRequest('textDocument/hover', { ...doc, position: c.inside });
      assert.deepEqual(h.range, c.emoji);
      assert.match(h.contents.value, /U\+1F600/);
      // A change whose range starts inside the character replaces all of it.
      const fixed = await change(s, 2, [{ range: { start: c.inside, end: pos(0, c.afterEmoji + 2) }, text: '4' }]);
      assert.deepEqual(fixed.diagnostics, []);
      const after = await s.conn.sendRequest('textDocument/semanticTokens/full', doc);
      assert.deepEqual(decode(after.data).slice(0, 6), [[0, 0, 2, 0], [0, 3, 1, 3], [0, 4, 1, 1], [0, 5, 1, 3], [0, 7, 6, 0], [0, 14, 1, 1]]);
      await stop(s);
    });
  }

  test('positions past a line\'s end or the document are clamped; CR LF and CR end lines', async () => {
    const s = await initialized();
    await open(s, 'return 1\r\nreturn 2\rreturn 3');
    // Past line 0's end: at its end, before the CR LF.
    await change(s, 2, [{ range: range(0, 99, 0, 99), text: '0' }]);
    // Past the document: at its end.
    await change(s, 3, [{ range: range(9, 0, 9, 5), text: '\nreturn 4' }]);
    // A range over the CR: the lone CR is a line end of its own.
    const d = await change(s, 4, [{ range: range(1, 8, 2, 0), text: ' ' }]);
    assert.deepEqual(d.diagnostics, []);
    const symbols = await s.conn.sendRequest('textDocument/documentSymbol', doc);
    assert.deepEqual(symbols.map((x) => x.name), ['return 10', 'return 2', 'return 3', 'return 4']);
    assert.deepEqual(symbols.map((x) => x.range), [range(0, 0, 0, 9), range(1, 0, 1, 8), range(1, 9, 1, 17), range(2, 0, 2, 8)]);
    await stop(s);
  });

  test('several changes in one notification apply in order', async () => {
    const s = await initialized();
    await open(s, 'return 1');
    const d = await change(s, 2, [
      { range: range(0, 0, 0, 0), text: 'if (2)\n' },
      { range: range(1, 7, 1, 8), text: '3' },
      { range: range(1, 8, 1, 8), text: ' else return 4' },
    ]);
    assert.deepEqual(d.diagnostics, []);
    const symbols = await s.conn.sendRequest('textDocument/documentSymbol', doc);
    assert.equal(symbols.length, 1);
    assert.equal(symbols[0].name, 'if (2) else');
    assert.deepEqual(symbols[0].children.map((x) => x.name), ['return 3', 'return 4']);
    await stop(s);
  });
});

describe('typing', () => {
  // The position of a string index as the client counts it: UTF-16 units,
  // lines ended by LF, CR LF or CR.
  function positionOf(text, index) {
    let line = 0;
    let start = 0;
    for (let i = 0; i < index; i++) {
      const c = text[i];
      if (c === '\n' || (c === '\r' && text[i + 1] !== '\n')) {
        line++;
        start = i + 1;
      }
    }
    return pos(line, index - start);
  }

  test('after each of many changes the document answers as one opened with its text', async () => {
    const s = await initialized();
    const fresh = 'file:///work/fresh.c';
    const pieces = ['if (1) ', 'return 2', '\n', '\r\n', '\r', ' else ', 'x', 'retrun 3', '/*', '*/', '// c\n', ';', '\u{1F600}', '\u00e9', 'if (', ')'];
    let text = 'if (1)\n    return 2\nelse\n    return 3\n'.repeat(20);
    await open(s, text);
    // A fixed sequence: the same each run.
    let seed = 12345;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    // A string index that does not split a surrogate pair or a CR LF.
    const boundary = (i) => (i > 0 && i < text.length && ((text.charCodeAt(i) & 0xfc00) === 0xdc00 || (text[i - 1] === '\r' && text[i] === '\n')) ? i - 1 : i);
    const withUri = (list, u) => JSON.parse(JSON.stringify(list).replaceAll(JSON.stringify(u), JSON.stringify('URI')));
    for (let version = 2; version < 150; version++) {
      const start = boundary(random(text.length + 1));
      const end = boundary(Math.min(text.length, start + random(12)));
      const inserted = Array.from({ length: random(3) }, () => pieces[random(pieces.length)]).join('');
      const changed = await change(s, version, [{ range: { start: positionOf(text, start), end: positionOf(text, Math.max(start, end)) }, text: inserted }]);
      text = text.slice(0, start) + inserted + text.slice(Math.max(start, end));
      s.conn.sendNotification('textDocument/didOpen', { textDocument: { uri: fresh, languageId: 'minicc', version, text } });
      const opened = await s.nextDiagnostics();
      assert.deepEqual(withUri(changed.diagnostics, uri), withUri(opened.diagnostics, fresh), `version ${version}`);
      if (version % 10 !== 0) continue;
      for (const method of ['textDocument/documentSymbol', 'textDocument/foldingRange', 'textDocument/semanticTokens/full']) {
        const kept = await s.conn.sendRequest(method, doc);
        const read = await s.conn.sendRequest(method, { textDocument: { uri: fresh } });
        assert.deepEqual(kept, read, `${method} at version ${version}`);
      }
    }
    await stop(s);
  });
});

describe('structure', () => {
  const text = 'if (1)\n    if (2) return 3\n    else return 4\nelse\n    return 5\nreturn )\nreturn 7\n';
  let s;

  test('documentSymbol: good statements nested, the broken one left out', async () => {
    s = await initialized();
    await open(s, text);
    const symbols = await s.conn.sendRequest('textDocument/documentSymbol', doc);
    const shape = (x) => ({ name: x.name, range: x.range, selectionRange: x.selectionRange, children: x.children?.map(shape) });
    assert.deepEqual(symbols.map(shape), [
      {
        name: 'if (1) else', range: range(0, 0, 4, 12), selectionRange: range(0, 0, 0, 2),
        children: [
          {
            name: 'if (2) else', range: range(1, 4, 2, 17), selectionRange: range(1, 4, 1, 6),
            children: [
              { name: 'return 3', range: range(1, 11, 1, 19), selectionRange: range(1, 11, 1, 17), children: undefined },
              { name: 'return 4', range: range(2, 9, 2, 17), selectionRange: range(2, 9, 2, 15), children: undefined },
            ],
          },
          { name: 'return 5', range: range(4, 4, 4, 12), selectionRange: range(4, 4, 4, 10), children: undefined },
        ],
      },
      { name: 'return 7', range: range(6, 0, 6, 8), selectionRange: range(6, 0, 6, 6), children: undefined },
    ]);
  });

  test('foldingRange: each statement over more than one line', async () => {
    const folds = await s.conn.sendRequest('textDocument/foldingRange', doc);
    assert.deepEqual(folds.map((f) => [f.startLine, f.endLine]), [[0, 4], [1, 2]]);
  });

  test('selectionRange: the token, then each statement around it', async () => {
    const [r, between] = await s.conn.sendRequest('textDocument/selectionRange', { ...doc, positions: [pos(2, 16), pos(4, 2)] });
    const chain = (x) => (x ? [x.range, ...chain(x.parent)] : []);
    assert.deepEqual(chain(r), [range(2, 16, 2, 17), range(2, 9, 2, 17), range(1, 4, 2, 17), range(0, 0, 4, 12)]);
    // Between tokens: an empty range there, then the statement.
    assert.deepEqual(chain(between), [range(4, 2, 4, 2), range(0, 0, 4, 12)]);
  });

  test('documentHighlight: an if and its else, from either', async () => {
    const pair = [{ range: range(1, 4, 1, 6), kind: 1 }, { range: range(2, 4, 2, 8), kind: 1 }];
    const cases = [[pos(1, 5), pair], [pos(2, 6), pair], [pos(2, 8), pair],
      [pos(3, 0), [{ range: range(0, 0, 0, 2), kind: 1 }, { range: range(3, 0, 3, 4), kind: 1 }]],
      [pos(1, 12), []], [pos(5, 0), []]];
    for (const [at, expected] of cases) {
      assert.deepEqual(await s.conn.sendRequest('textDocument/documentHighlight', { ...doc, position: at }), expected, JSON.stringify(at));
    }
  });

  test('hover: the token, the if an else belongs to, the statement', async () => {
    const cases = [
      [pos(2, 5), "'else' (TOKEN_ELSE) at line 3, column 5\nbelongs to the 'if' at line 2, column 5\nin STATEMENT_IF_ELSE from line 2, column 5 to line 3, column 18", range(2, 4, 2, 8)],
      [pos(1, 8), "constant '2' (TOKEN_CONSTANT) at line 2, column 9\nin STATEMENT_IF_ELSE from line 2, column 5 to line 3, column 18", range(1, 8, 1, 9)],
      [pos(4, 2), 'STATEMENT_IF_ELSE from line 1, column 1 to line 5, column 13', range(0, 0, 4, 12)],
      [pos(5, 7), "')' (TOKEN_RPAREN) at line 6, column 8", range(5, 7, 5, 8)],
    ];
    for (const [at, value, r] of cases) {
      const h = await s.conn.sendRequest('textDocument/hover', { ...doc, position: at });
      assert.deepEqual(h, { contents: { kind: 'plaintext', value }, range: r }, JSON.stringify(at));
    }
    assert.equal(await s.conn.sendRequest('textDocument/hover', { ...doc, position: pos(7, 0) }), null);
    await stop(s);
  });
});

// A TextEdit list applied to a text, from the last edit back.
function applyEdits(text, edits) {
  const lines = text.split('\n');
  const offset = (p) => lines.slice(0, p.line).reduce((n, l) => n + l.length + 1, 0) + p.character;
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const e of sorted) text = text.slice(0, offset(e.range.start)) + e.newText + text.slice(offset(e.range.end));
  return text;
}

describe('formatting', () => {
  const cases = [
    'if (1) if (2) return 3 else return 4 else if (5) return 6',
    'return 007\n\n\n  return 8   ',
    'if (1) return 2\n',
    '',
    'if(1)return 2 else return 3 /* no comments */',
  ];
  test('the edits make what minicc-format writes, and nothing on a formatted text', async () => {
    const s = await initialized();
    for (const [i, text] of cases.entries()) {
      const d = await (i === 0 ? open(s, text) : change(s, i + 1, [{ text }]));
      const options = { tabSize: 8, insertSpaces: false };
      if (d.diagnostics.length > 0) {
        const e = await rejected(s.conn.sendRequest('textDocument/formatting', { ...doc, options }));
        assert.deepEqual(e, { code: -32803, message: d.diagnostics[0].message.split('\n')[0] });
        continue;
      }
      const formatted = execFileSync(formatPath, ['-'], { input: text }).toString('utf8');
      const edits = await s.conn.sendRequest('textDocument/formatting', { ...doc, options });
      assert.equal(applyEdits(text, edits), formatted, JSON.stringify(text));
      await change(s, 100 + i, [{ text: formatted }]);
      assert.deepEqual(await s.conn.sendRequest('textDocument/formatting', { ...doc, options }), []);
    }
    await stop(s);
  });

  test('a document with errors gets -32803 with its first error\'s message', async () => {
    const s = await initialized();
    await open(s, 'return\nif (1');
    const e = await rejected(s.conn.sendRequest('textDocument/formatting', { ...doc, options: { tabSize: 4, insertSpaces: true } }));
    assert.deepEqual(e, { code: -32803, message: parseErrors('return\nif (1')[0].message });
    await stop(s);
  });
});

// The messages on standard output, which must be whole ones, one after
// another, with no partial one.
function wholeFrames(bytes) {
  const messages = [];
  let at = 0;
  while (at < bytes.length) {
    const headerEnd = bytes.indexOf('\r\n\r\n', at);
    assert.ok(headerEnd >= 0, 'a header without its end');
    const m = /^Content-Length: (\d+)$/.exec(bytes.subarray(at, headerEnd).toString('latin1'));
    assert.ok(m, 'a header that is not one Content-Length');
    const start = headerEnd + 4;
    at = start + Number(m[1]);
    assert.ok(at <= bytes.length, 'a body cut short');
    messages.push(JSON.parse(bytes.subarray(start, at).toString('utf8')));
  }
  return messages;
}

// The messages a server writes for raw input; its status and standard error.
async function rawRun(input) {
  const proc = spawn(serverPath, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  let stdout = Buffer.alloc(0);
  proc.stderr.on('data', (d) => { stderr += d; });
  proc.stdout.on('data', (d) => { stdout = Buffer.concat([stdout, d]); });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  proc.stdin.on('error', () => {});
  proc.stdin.end(input);
  const { code, signal } = await exited;
  await new Promise((resolve) => setImmediate(resolve));
  const messages = wholeFrames(stdout);
  return { code, signal, stderr, messages, stdout };
}

const frame = (body) => {
  const bytes = Buffer.from(body, 'utf8');
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`), bytes]);
};
const request = (id, method, params) => frame(JSON.stringify({ jsonrpc: '2.0', id, method, params }));
const notify = (method, params) => frame(JSON.stringify({ jsonrpc: '2.0', method, params }));
const init = request(1, 'initialize', { capabilities: {} });
const bye = Buffer.concat([request(99, 'shutdown'), notify('exit')]);

describe('bad input', () => {
  test('bodies that are not JSON, not messages, or have wrong params: an error each, and the server goes on', async () => {
    const opened = notify('textDocument/didOpen', { textDocument: { uri, languageId: 'minicc', version: 1, text: 'return 1' } });
    const bad = [
      [frame('{"jsonrpc": "2.0", "id": 2, "method": '), null, -32700],
      [frame('\xff\xfe'), null, -32700],
      [frame('[]'), null, -32600],
      [frame('42'), null, -32600],
      [frame('{"id": 3, "method": "shutdown"}'), 3, -32600],
      [frame('{"jsonrpc": "2.0", "id": 4}'), 4, -32600],
      [frame('{"jsonrpc": "2.0", "id": 5, "method": 7}'), 5, -32600],
      [frame('{"jsonrpc": "2.0", "id": 6, "method": "textDocument/hover", "params": 1}'), 6, -32600],
      [frame('{"jsonrpc": "2.0", "id": {"a": 1}, "method": "shutdown"}'), null, -32600],
      [request(7, 'textDocument/hover', { textDocument: { uri } }), 7, -32602],
      [request(8, 'textDocument/hover', { textDocument: { uri }, position: { line: -1, character: 0 } }), 8, -32602],
      [request(9, 'textDocument/hover', { textDocument: { uri }, position: { line: 'a', character: 0 } }), 9, -32602],
      [request(10, 'textDocument/hover', { textDocument: { uri: 'file:///not-open.c' }, position: pos(0, 0) }), 10, -32602],
      [request(11, 'textDocument/selectionRange', { textDocument: { uri }, positions: [pos(0, 0), 3] }), 11, -32602],
      [request(12, 'textDocument/documentSymbol', {}), 12, -32602],
      [request(13, 'textDocument/documentSymbol', [1]), 13, -32602],
      [request('s', 'textDocument/foldingRange', { textDocument: {} }), 's', -32602],
    ];
    // Notifications with wrong params: no answer, a log line, the server goes on.
    const quiet = [
      notify('textDocument/didOpen', { textDocument: { uri: 'file:///b.c' } }),
      notify('textDocument/didChange', { textDocument: { uri }, contentChanges: [{ range: range(0, 5, 0, 2), text: 'x' }] }),
      notify('textDocument/didChange', { textDocument: { uri: 'file:///not-open.c' }, contentChanges: [] }),
    ];
    const input = Buffer.concat([init, opened, ...bad.map((b) => b[0]), ...quiet, request(50, 'textDocument/documentSymbol', { textDocument: { uri } }), bye]);
    const r = await rawRun(input);
    assert.equal(r.signal, null);
    assert.equal(r.code, 0, r.stderr);
    const errors = r.messages.filter((m) => m.error);
    assert.deepEqual(errors.map((m) => [m.id, m.error.code]), bad.map((b) => [b[1], b[2]]));
    // The didChange with a backwards range published the unchanged text.
    const symbols = r.messages.find((m) => m.id === 50);
    assert.deepEqual(symbols.result.map((x) => x.name), ['return 1']);
    assert.equal(r.stderr.trim().split('\n').length, quiet.length, r.stderr);
  });

  const broken = [
    ['no Content-Length', Buffer.from('Content-Type: application/json\r\n\r\n{}'), /no Content-Length/],
    ['a length that is not a number', Buffer.from('Content-Length: 12a\r\n\r\n{}'), /not a number/],
    ['a negative length', Buffer.from('Content-Length: -2\r\n\r\n{}'), /not a number/],
    ['a body over 64 MiB', Buffer.from(`Content-Length: ${64 * 1024 * 1024 + 1}\r\n\r\n{}`), /over 64 MiB/],
    ['a huge length', Buffer.from('Content-Length: 99999999999999999999999999\r\n\r\n'), /over 64 MiB/],
    ['a header line with no colon', Buffer.from('Content-Length 2\r\n\r\n{}'), /header/],
    ['the input ending inside a body', Buffer.from('Content-Length: 50\r\n\r\n{"jsonrpc"'), /ended inside a message/],
    ['the input ending inside a header', Buffer.from('Content-Len'), /ended inside a message/],
  ];
  for (const [what, bytes, problem] of broken) {
    test(`a broken header ends the server with one line and status 1: ${what}`, async () => {
      const r = await rawRun(Buffer.concat([init, bytes]));
      assert.equal(r.signal, null);
      assert.equal(r.code, 1);
      assert.match(r.stderr, problem);
      assert.match(r.stderr, /^minicc-lsp: [^\n]+\n$/);
      // The answer to initialize, whole, and nothing after it.
      assert.deepEqual(r.messages.map((m) => m.id), [1]);
    });
  }

  test('the input ending between messages without exit: status 1', async () => {
    const r = await rawRun(init);
    assert.equal(r.code, 1);
    assert.deepEqual(r.messages.map((m) => m.id), [1]);
  });

  test('bare LF line ends and a Content-Type are taken', async () => {
    const body = JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } });
    const r = await rawRun(Buffer.concat([
      Buffer.from(`content-length: ${body.length}\nContent-Type: application/vscode-jsonrpc; charset=utf-8\n\n${body}`), bye]));
    assert.equal(r.code, 0, r.stderr);
    assert.deepEqual(r.messages.map((m) => m.id), [1, 99]);
  });
});

// A position from minicc's place (line and column from 1, in bytes), for
// ASCII texts.
const posOf = (place) => pos(place.line - 1, place.column - 1);

describe('fixes', () => {
  // Each text with the titles of its quick fixes, in the order of its errors.
  const cases = [
    ['retrun 1', ["Replace 'retrun' with 'return'"]],
    ['if (1) return 2 elze return 3', ["Replace 'elze' with 'else'"]],
    ['if (1 return 2', ["Insert ')'"]],
    ['if 1) return 2', ["Insert '('"]],
    ['return 1;', ["Delete ';'"]],
    ['return 1;return 2', ["Delete ';'"]],
    ['return x\nretrun 2\nreturn 3;', ["Replace 'retrun' with 'return'", "Delete ';'"]],
  ];

  test('each fix of minicc-parse --json -k is a preferred quick fix for its diagnostic', async () => {
    const s = await initialized();
    for (const [i, [text, titles]] of cases.entries()) {
      const d = await (i === 0 ? open(s, text) : change(s, i + 1, [{ text }]));
      const errors = parseErrors(text);
      assert.equal(d.diagnostics.length, errors.length, text);
      const got = [];
      for (const [k, e] of errors.entries()) {
        const diagnostic = d.diagnostics[k];
        const actions = await s.conn.sendRequest('textDocument/codeAction',
          { ...doc, range: diagnostic.range, context: { diagnostics: [diagnostic], only: ['quickfix'] } });
        if (!e.fix) {
          assert.deepEqual(actions, [], `${text}: error ${k} has no fix`);
          continue;
        }
        assert.equal(actions.length, 1, text);
        const [a] = actions;
        assert.equal(a.kind, 'quickfix');
        assert.equal(a.isPreferred, true);
        assert.deepEqual(a.diagnostics, [diagnostic]);
        assert.deepEqual(a.edit, {
          changes: { [uri]: e.fix.map((f) => ({ range: { start: posOf(f.start), end: posOf(f.end) }, newText: f.text })) },
        });
        // Applied alone, the fix mends its error.
        assert.ok(parseErrors(applyEdits(text, a.edit.changes[uri])).length < errors.length, text);
        got.push(a.title);
      }
      assert.deepEqual(got, titles, text);
    }
    await stop(s);
  });

  test('the fixes offered are those of the errors the range touches or the context names', async () => {
    const s = await initialized();
    const text = 'retrun 1\nreturn 2\nreturn 3;';
    const d = await open(s, text);
    const titles = async (r, context) => (await s.conn.sendRequest('textDocument/codeAction', { ...doc, range: r, context }))
      .filter((a) => a.kind === 'quickfix').map((a) => a.title);
    assert.deepEqual(await titles(range(0, 3, 0, 3), { diagnostics: [] }), ["Replace 'retrun' with 'return'"]);
    assert.deepEqual(await titles(range(1, 0, 1, 8), { diagnostics: [] }), []);
    assert.deepEqual(await titles(range(0, 0, 2, 9), { diagnostics: [] }), ["Replace 'retrun' with 'return'", "Delete ';'"]);
    // A diagnostic the client names is fixed wherever the range is.
    assert.deepEqual(await titles(range(1, 0, 1, 0), { diagnostics: [d.diagnostics[1]] }), ["Delete ';'"]);
    // Only source actions asked for: no quick fix.
    const source = await s.conn.sendRequest('textDocument/codeAction', { ...doc, range: range(0, 0, 0, 0), context: { diagnostics: [], only: ['source'] } });
    assert.deepEqual(source.map((a) => a.kind), ['source.fixAll']);
    await stop(s);
  });

  test('fix all applies every fix in rounds, as minicc-format --fix does, without the layout', async () => {
    const s = await initialized();
    const text = 'if 1 return 2\nretrun 3\nreturn 4;\nif (5 return 6';
    await open(s, text);
    const actions = await s.conn.sendRequest('textDocument/codeAction',
      { ...doc, range: range(0, 0, 0, 0), context: { diagnostics: [], only: ['source.fixAll'] } });
    assert.equal(actions.length, 1);
    assert.equal(actions[0].kind, 'source.fixAll');
    const edits = actions[0].edit.changes[uri];
    assert.equal(edits.length, 1);
    const fixed = applyEdits(text, edits);
    // `if 1` takes '(' and then, read again, ')'.
    assert.equal(fixed, 'if (1) return 2\nreturn 3\nreturn 4\nif (5) return 6');
    assert.deepEqual(parseErrors(fixed), []);
    assert.equal(execFileSync(formatPath, ['-'], { input: fixed }).toString('utf8'),
      execFileSync(formatPath, ['--fix', '-'], { input: text }).toString('utf8'));
    // Nothing to fix: no action.
    await change(s, 2, [{ text: 'return x' }]);
    assert.deepEqual(await s.conn.sendRequest('textDocument/codeAction',
      { ...doc, range: range(0, 0, 0, 0), context: { diagnostics: [] } }), []);
    await stop(s);
  });
});

describe('codes and related places', () => {
  const tree = (depth) => (depth === 0 ? 'return 1' : `if (1) ${tree(depth - 1)} else ${tree(depth - 1)}`);
  const cases = [
    ['retrun 1', 'expected-statement', undefined],
    ['if (1 return 2', 'expected-token', [{ location: { uri, range: range(0, 3, 0, 4) }, message: "to match this '('" }]],
    ['if 1) return 2', 'expected-token', undefined],
    [`return 0 ${'if (1) '.repeat(1001)}return 1`, 'nesting', [{ location: { uri, range: range(0, 9, 0, 11) }, message: "the outermost 'if' is here" }]],
    [tree(15), 'tree-store', undefined],
  ];
  const page = fs.readFileSync(path.join(sourceDir, 'docs/errors.html'), 'utf8');

  test('each kind of error has its code, a link to its part of the installed page, and its related places', async () => {
    const s = await initialized();
    for (const [i, [text, code, related]] of cases.entries()) {
      const d = await (i === 0 ? open(s, text) : change(s, i + 1, [{ text }]));
      assert.equal(d.diagnostics.length, 1, code);
      const [x] = d.diagnostics;
      assert.equal(x.code, code);
      assert.match(x.codeDescription.href, new RegExp(`^file:///.*/share/doc/minicc/errors\\.html#${code}$`));
      assert.deepEqual(x.relatedInformation, related, code);
      assert.ok(page.includes(`id="${code}"`), `the page explains ${code}`);
    }
    await stop(s);
  });
});

describe('moving around and typing', () => {
  test('definition: from an else to its if, from an if to its else', async () => {
    const s = await initialized();
    await open(s, 'if (1)\n    if (2) return 3\n    else return 4\nelse\n    return 5\nif (6) return 7');
    const cases = [
      [pos(2, 6), range(1, 4, 1, 6)],
      [pos(1, 4), range(2, 4, 2, 8)],
      [pos(3, 4), range(0, 0, 0, 2)],
      [pos(0, 1), range(3, 0, 3, 4)],
      [pos(5, 0), null],
      [pos(4, 6), null],
    ];
    for (const [at, target] of cases) {
      const got = await s.conn.sendRequest('textDocument/definition', { ...doc, position: at });
      assert.deepEqual(got, target && { uri, range: target }, JSON.stringify(at));
    }
    await stop(s);
  });

  // Each text with '|' at the cursor, and the keywords offered there.
  const places = [
    ['|', ['if', 'return']],
    ['re|', ['if', 'return']],
    ['return 1\n|', ['if', 'return']],
    ['if (1) |', ['if', 'return']],
    ['if (1) return 2 |', ['if', 'else', 'return']],
    ['if (1) return 2 el|', ['if', 'else', 'return']],
    ['if (1) if (2) return 3 else return 4 |', ['if', 'else', 'return']],
    ['if (1) return 2 else return 3 |', ['if', 'return']],
    ['if (1) return 2 else |', ['if', 'return']],
    ['return |', []],
    ['if (|', []],
    ['if |', []],
    ['return x\n|', ['if', 'return']],
    ['return 1\n| return 2', ['if', 'return']],
  ];
  for (const snippetSupport of [true, false]) {
    test(`completion: the keywords that may stand at the cursor, snippetSupport ${snippetSupport}`, async () => {
      const s = await initialized({ textDocument: { completion: { completionItem: { snippetSupport } } } });
      const snippets = { if: 'if ($1) $0', else: 'else $0', return: 'return $0' };
      for (const [i, [marked, labels]] of places.entries()) {
        const at = marked.indexOf('|');
        const text = marked.replace('|', '');
        await (i === 0 ? open(s, text) : change(s, i + 1, [{ text }]));
        const before = text.slice(0, at).split('\n');
        const items = await s.conn.sendRequest('textDocument/completion',
          { ...doc, position: pos(before.length - 1, before[before.length - 1].length) });
        assert.deepEqual(items.map((x) => x.label), labels, marked);
        for (const x of items) {
          assert.equal(x.kind, 14);
          assert.equal(x.insertTextFormat, snippetSupport ? 2 : 1);
          assert.equal(x.insertText, snippetSupport ? snippets[x.label] : x.label);
        }
      }
      await stop(s);
    });
  }

  test('rangeFormatting lays out the statements the range touches, and nothing else', async () => {
    const s = await initialized();
    const lines = ['return  1', 'if(1)return 2 else return 3', 'return   4'];
    const text = lines.join('\n');
    await open(s, text);
    const layout = (t) => execFileSync(formatPath, ['-'], { input: t }).toString('utf8').replace(/\n$/, '');
    const options = { tabSize: 4, insertSpaces: true };
    const cases = [
      [range(1, 3, 1, 3), [lines[0], layout(lines[1]), lines[2]].join('\n')],
      [range(0, 8, 1, 1), [layout(lines[0]), layout(lines[1]), lines[2]].join('\n')],
      [range(0, 0, 2, 0), layout(text)],
    ];
    for (const [r, expected] of cases) {
      const edits = await s.conn.sendRequest('textDocument/rangeFormatting', { ...doc, range: r, options });
      assert.equal(edits.length, 1, JSON.stringify(r));
      assert.equal(applyEdits(text, edits), expected, JSON.stringify(r));
    }
    // A range on a formatted statement: no edit.
    await change(s, 2, [{ text: 'return 1\nreturn x' }]);
    assert.deepEqual(await s.conn.sendRequest('textDocument/rangeFormatting', { ...doc, range: range(0, 0, 0, 3), options }), []);
    // An error in the range refuses it, with the error's message.
    const e = await rejected(s.conn.sendRequest('textDocument/rangeFormatting', { ...doc, range: range(1, 0, 1, 3), options }));
    assert.deepEqual(e, { code: -32803, message: parseErrors('return 1\nreturn x')[0].message });
    await stop(s);
  });

  test('a refused formatting also shows the first error\'s place and message', async () => {
    const s = await initialized();
    const text = 'return 1\nif (1 return 2\nreturn x';
    await open(s, text);
    const first = parseErrors(text)[0];
    await rejected(s.conn.sendRequest('textDocument/formatting', { ...doc, options: { tabSize: 4, insertSpaces: true } }));
    await rejected(s.conn.sendRequest('textDocument/rangeFormatting', { ...doc, range: range(1, 0, 1, 1), options: { tabSize: 4, insertSpaces: true } }));
    const message = `minicc-lsp: the document is not formatted: line ${first.line}, column ${first.column}: ${first.message}`;
    assert.deepEqual(s.shown, [{ type: 1, message }, { type: 1, message }]);
    await stop(s);
  });
});

describe('a large document', () => {
  // 3 MiB of if statements over CR LF lines: answers of tens of megabytes,
  // which the server builds and frames whole.
  const unit = 'if (1)\r\n    return 2\r\nelse\r\n    return 345\r\n';
  const copies = Math.ceil((3 << 20) / unit.length);

  test('its symbols, folds and tokens are whole, to the last statement; a small answer follows', async () => {
    const s = await initialized();
    const published = await open(s, unit.repeat(copies));
    assert.deepEqual(published.diagnostics, []);
    const last = 4 * (copies - 1);

    const symbols = await s.conn.sendRequest('textDocument/documentSymbol', doc);
    assert.equal(symbols.length, copies);
    assert.deepEqual(symbols.at(-1).range, range(last, 0, last + 3, 14));
    assert.deepEqual(symbols.at(-1).children.map((x) => [x.name, x.range]),
      [['return 2', range(last + 1, 4, last + 1, 12)], ['return 345', range(last + 3, 4, last + 3, 14)]]);

    const folds = await s.conn.sendRequest('textDocument/foldingRange', doc);
    assert.equal(folds.length, copies);
    assert.deepEqual(folds.at(-1), { startLine: last, endLine: last + 3 });

    // Nine tokens a copy, the last the constant 345 at column 11 of its line.
    const { data } = await s.conn.sendRequest('textDocument/semanticTokens/full', doc);
    assert.equal(data.length, 5 * 9 * copies);
    let line = 0;
    for (let i = 0; i < data.length; i += 5) line += data[i];
    assert.equal(line, last + 3);
    assert.deepEqual(data.slice(-5), [0, 7, 3, 1, 0]);

    const hover = await s.conn.sendRequest('textDocument/hover', { ...doc, position: pos(last, 0) });
    assert.deepEqual(hover.range, range(last, 0, last, 2));
    await stop(s);
  });
});

describe('faults', () => {
  test('a URI in a log line is shown escaped: no byte of it reaches the terminal raw', async () => {
    const hostile = '\u001b]0;PWNED\u0007\u001b[2J';
    const r = await rawRun(Buffer.concat([init,
      notify('textDocument/didChange', { textDocument: { uri: hostile, version: 2 }, contentChanges: [] }),
      notify('textDocument/didClose', { textDocument: { uri: `file:///a\u009b.c` } }), bye]));
    assert.equal(r.code, 0, r.stderr);
    assert.doesNotMatch(r.stderr, /[\u0000-\u0009\u000b-\u001f\u007f-\u009f]/u);
    assert.equal(r.stderr, 'minicc-lsp: textDocument/didChange: the document is not open: \\x1b]0;PWNED\\x07\\x1b[2J\n'
      + 'minicc-lsp: textDocument/didClose: the document is not open: file:///a\\xc2\\x9b.c\n');
  });

  test('the input ending after shutdown without exit: status 1, as the manual says', async () => {
    const r = await rawRun(Buffer.concat([init, request(2, 'shutdown')]));
    assert.equal(r.code, 1);
    assert.deepEqual(r.messages.map((m) => m.id), [1, 2]);
    assert.equal(r.stderr, 'minicc-lsp: the input ended before exit\n');
  });

  test('a version outside the 32-bit integers is refused: logged, nothing published, the document as it was', async () => {
    const opened = notify('textDocument/didOpen', { textDocument: { uri, languageId: 'minicc', version: 5, text: 'return 1' } });
    const changed = (version) => frame(`{"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {"textDocument": {"uri": "${uri}", "version": ${version}}, "contentChanges": [{"text": "return x"}]}}`);
    const opening = (version) => frame(`{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": "file:///b.c", "languageId": "c", "version": ${version}, "text": "return 1"}}}`);
    const wrong = ['9223372036854775808', '2147483648', '-2147483649', '18446744073709551615', '-9223372036854775808'];
    const r = await rawRun(Buffer.concat([init, opened, ...wrong.map(changed), opening('2147483648'),
      request(3, 'textDocument/documentSymbol', doc), changed('2147483647'), changed('-2147483648'), bye]));
    assert.equal(r.code, 0, r.stderr);
    const published = r.messages.filter((m) => m.method === 'textDocument/publishDiagnostics');
    assert.deepEqual(published.map((m) => [m.params.uri, m.params.version, m.params.diagnostics.length]),
      [[uri, 5, 0], [uri, 2147483647, 1], [uri, -2147483648, 1]]);
    assert.deepEqual(r.messages.find((m) => m.id === 3).result.map((x) => x.name), ['return 1']);
    assert.deepEqual(r.stderr.trim().split('\n'), [
      ...wrong.map((v) => `minicc-lsp: textDocument/didChange: invalid params: textDocument.version is outside the 32-bit integers: ${v}`),
      'minicc-lsp: textDocument/didOpen: invalid params: textDocument.version is outside the 32-bit integers: 2147483648',
    ]);
  });

  test('the benchmark\'s frame reader copies each byte a bounded number of times, however it is cut', async () => {
    const { frameReader } = await import('../../bench/lsp_frames.mjs');
    const bodies = [JSON.stringify({ id: 1, result: 'x'.repeat(1 << 20) }), JSON.stringify({ id: 2, result: null })];
    const stream = Buffer.concat(bodies.map(frame));
    const got = [];
    const concat = Buffer.concat;
    let copied = 0;
    Buffer.concat = (list, ...rest) => {
      const joined = concat.call(Buffer, list, ...rest);
      copied += joined.length;
      return joined;
    };
    try {
      const push = frameReader((m) => got.push(m.id));
      for (let at = 0; at < stream.length; at += 4096) push(stream.subarray(at, at + 4096));
    } finally {
      Buffer.concat = concat;
    }
    assert.deepEqual(got, [1, 2]);
    // Joining the whole buffer again on each of the 257 chunks copies it
    // about 128 times over.
    assert.ok(copied <= 2 * stream.length, `${copied} bytes copied for ${stream.length}`);
  });
});
