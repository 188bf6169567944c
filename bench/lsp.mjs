// minicc-lsp's answer to typing: the time from a one-character didChange in
// a document of 1 MiB (or MIB) to its publishDiagnostics, over the server's
// pipes as an editor talks to it, and the server's memory over the changes.
//   node bench/lsp.mjs [SERVER] [CHANGES] [MIB] [errors|unformatted|fixes|paste]
// SERVER defaults to build/release/minicc-lsp, CHANGES to 1000, MIB to 1;
// with `errors` every copy of the text's unit has a broken statement too;
// with `unformatted` each copy has a blank too many, so that formatting's
// edit spans nearly the whole text; with `fixes` the text is copies of
// `return 1;` and `retrun 2`, two errors with a fix each, and only fix all
// (a codeAction of kind source.fixAll) is timed, its edit over nearly the
// whole text; with `paste` a fiftieth of the text more is pasted before the
// middle copy after the changes, and the requests are timed on the longer
// text.
// The changes alternate between typing a letter after a constant in the
// middle of the document (which makes one error) and deleting it again
// (none); then 20 more changes, each followed by a hover beside it. Then each
// request is timed once on the same document, with the server's peak memory
// while it answers.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { frameBodies } from './lsp_frames.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const server = process.argv[2] ?? path.join(root, 'build/release/minicc-lsp');
const changes = Number(process.argv[3] ?? 1000);
const mib = Number(process.argv[4] ?? 1);
const withErrors = process.argv[5] === 'errors';
const unformatted = process.argv[5] === 'unformatted';
const fixes = process.argv[5] === 'fixes';
const paste = process.argv[5] === 'paste';

const unit = fixes
  ? 'return 1;\nretrun 2\n'
  : `if (1)\n    return 2\nelse\n    return ${unformatted ? ' ' : ''}3\n` + (withErrors ? 'return x\n' : '');
const copies = Math.ceil((mib * (1 << 20)) / unit.length);
const text = unit.repeat(copies);
// The line of the middle copy's `return 2` (`return 1;`), and the column
// after its constant.
const line = fixes ? Math.floor(copies / 2) * 2 : Math.floor(copies / 2) * (withErrors ? 5 : 4) + 1;
const column = fixes ? 'return 1'.length : '    return 2'.length;

const proc = spawn(server, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const waiting = [];
// An answer too long for one JavaScript string (a document of 50 MiB has a
// gigabyte of symbols) is not parsed: its id and whether it holds a result
// are read from its first bytes.
const parseLimit = 256 << 20;
proc.stdout.on('data', frameBodies((body, receivedAt, firstAt) => {
  let message;
  if (body.length < parseLimit) {
    const parseStart = process.hrtime.bigint();
    message = JSON.parse(body.toString());
    message.parseMs = Number(process.hrtime.bigint() - parseStart) / 1e6;
  } else {
    const start = body.subarray(0, 64).toString();
    message = { id: Number(/"id":(\d+)/.exec(start)?.[1]), unparsed: true };
    if (!/"result":/.test(start)) message.error = { message: start };
  }
  message.bytes = body.length;
  message.receivedAt = receivedAt;
  message.firstAt = firstAt;
  const w = waiting.findIndex((x) => x.match(message));
  if (w >= 0) waiting.splice(w, 1)[0].resolve(message);
}));

function send(message) {
  const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
  proc.stdin.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
}

function next(match) {
  return new Promise((resolve) => waiting.push({ match, resolve }));
}

const diagnosticsOf = (version) => (m) => m.method === 'textDocument/publishDiagnostics' && m.params.version === version;

function memory() {
  const status = fs.readFileSync(`/proc/${proc.pid}/status`, 'utf8');
  const kib = (name) => Number(new RegExp(`${name}:\\s+(\\d+) kB`).exec(status)[1]);
  return { rss: kib('VmRSS'), peak: kib('VmHWM') };
}

// Starts the peak (VmHWM) anew from the memory the server holds now.
function resetPeak() {
  try {
    fs.writeFileSync(`/proc/${proc.pid}/clear_refs`, '5');
    return true;
  } catch {
    return false;
  }
}

// The server's CPU time so far (user and system), in ms.
function cpuTime() {
  const fields = fs.readFileSync(`/proc/${proc.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}

const uri = 'file:///bench.c';
const initialized = next((m) => m.id === 1);
send({ id: 1, method: 'initialize', params: { capabilities: {} } });
await initialized;
send({ method: 'initialized', params: {} });
const opened = next(diagnosticsOf(1));
send({ method: 'textDocument/didOpen', params: { textDocument: { uri, languageId: 'minicc', version: 1, text } } });
await opened;
const memoryAfterOpen = memory();

const times = [];
const memoryAt = {};
const cpuBefore = cpuTime();
for (let i = 0; i < changes; i++) {
  const version = i + 2;
  const typing = i % 2 === 0;
  const range = typing
    ? { start: { line, character: column }, end: { line, character: column } }
    : { start: { line, character: column }, end: { line, character: column + 1 } };
  const answered = next(diagnosticsOf(version));
  const start = process.hrtime.bigint();
  send({ method: 'textDocument/didChange', params: { textDocument: { uri, version }, contentChanges: [{ range, text: typing ? 'x' : '' }] } });
  const d = await answered;
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
  const errors = fixes ? 1001 : withErrors ? Math.min(copies, 1000) + 1 : typing ? 1 : 0;
  if (d.params.diagnostics.length !== errors) throw new Error(`version ${version}: ${JSON.stringify(d.params.diagnostics)}`);
  if ([10, 100, 1000, 10000].includes(i + 1)) memoryAt[i + 1] = memory();
}

const cpuPerChange = (cpuTime() - cpuBefore) / changes;

// A change and then a hover beside it, as an editor asks after typing: the
// time from sending the change to the hover's answer, the diagnostics
// between them.
const hoverAt = { line: line + 1, character: 1 };
const changeHoverTimes = [];
for (let i = 0; i < 20; i++) {
  const version = changes + 2 + i;
  const typing = (changes + i) % 2 === 0;
  const range = typing
    ? { start: { line, character: column }, end: { line, character: column } }
    : { start: { line, character: column }, end: { line, character: column + 1 } };
  const id = 50 + i;
  const answered = next((m) => m.id === id);
  const start = process.hrtime.bigint();
  send({ method: 'textDocument/didChange', params: { textDocument: { uri, version }, contentChanges: [{ range, text: typing ? 'x' : '' }] } });
  send({ id, method: 'textDocument/hover', params: { textDocument: { uri }, position: hoverAt } });
  const hover = await answered;
  changeHoverTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
  if (!hover.result) throw new Error(`hover after version ${version}: ${JSON.stringify(hover)}`);
}

// The paste: in one change, many records more between the old ones.
let memoryAfterPaste;
if (paste) {
  const version = changes + 22;
  const pasted = unit.repeat(Math.ceil(copies / 50));
  const at = { line: line - 1, character: 0 };
  const answered = next(diagnosticsOf(version));
  send({ method: 'textDocument/didChange', params: { textDocument: { uri, version }, contentChanges: [{ range: { start: at, end: at }, text: pasted }] } });
  await answered;
  memoryAfterPaste = { bytes: pasted.length, ...memory() };
}

// Each request once on the same document (as it is after the changes),
// with the size of its answer: the whole document's requests answer with
// megabytes of JSON.
const middle = { line: line + 1, character: 1 };
const doc = { textDocument: { uri } };
// The symbols last of the three: the client's garbage of their hundreds of
// megabytes of JSON would otherwise be collected while the next is timed.
const requests = [
  ['textDocument/foldingRange', doc],
  ['textDocument/semanticTokens/full', doc],
  ['textDocument/documentSymbol', doc],
  ['textDocument/hover', { ...doc, position: middle }],
  ['textDocument/documentHighlight', { ...doc, position: middle }],
  ['textDocument/selectionRange', { ...doc, positions: [middle] }],
  ['textDocument/definition', { ...doc, position: { line: line + 1, character: 0 } }],
  ['textDocument/completion', { ...doc, position: { line: line + 1, character: 0 } }],
  ['textDocument/codeAction', { ...doc, range: { start: { line, character: 0 }, end: { line, character: 0 } }, context: { diagnostics: [] } }],
  ['textDocument/formatting', { ...doc, options: { tabSize: 4, insertSpaces: true } }],
  ['textDocument/rangeFormatting', { ...doc, range: { start: { line, character: 0 }, end: { line, character: 0 } }, options: { tabSize: 4, insertSpaces: true } }],
];
const requestRows = [];
const kib = (bytes) => Math.round(bytes / 1024);
const fixAll = [
  ['textDocument/codeAction', { ...doc, range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, context: { diagnostics: [], only: ['source.fixAll'] } }],
];
// Formatting refuses a text with errors: the requests are timed on a clean one.
for (const [i, [method, params]] of (fixes ? fixAll : withErrors ? [] : requests).entries()) {
  const id = 100 + i;
  const answered = next((m) => m.id === id);
  const before = memory();
  const peakReset = resetPeak();
  const start = process.hrtime.bigint();
  const cpuStart = cpuTime();
  send({ id, method, params });
  const answer = await answered;
  const received = Number(answer.receivedAt - start) / 1e6;
  const first = Number(answer.firstAt - start) / 1e6;
  const cpu = cpuTime() - cpuStart;
  const after = memory();
  if (answer.error) throw new Error(`${method}: ${answer.error.message}`);
  const parsed = answer.unparsed ? 'not parsed' : (received + answer.parseMs).toFixed(1);
  const peak = peakReset ? `${after.peak}` : `(${after.peak})`;
  requestRows.push(`| ${method} | ${first.toFixed(1)} | ${received.toFixed(1)} | ${parsed} | ${cpu.toFixed(0)} | ${answer.bytes} | ${before.rss} | ${peak} | ${kib(answer.bytes) + before.rss} |`);
}

const done = next((m) => m.id === 2);
send({ id: 2, method: 'shutdown' });
await done;
send({ method: 'exit' });
await new Promise((resolve) => proc.on('exit', resolve));

const sorted = [...times].sort((a, b) => a - b);
const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
// Typing leaves one error to publish, deleting none.
const medianOf = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)] ?? 0;
const typed = medianOf(times.filter((_, i) => i % 2 === 0));
const deleted = medianOf(times.filter((_, i) => i % 2 === 1));
const ms = (x) => `${x.toFixed(2)} ms`;
const peak = memoryAt[changes]?.peak ?? memoryAfterOpen.peak;
const memoryRows = [
  `| after didOpen | ${memoryAfterOpen.rss} |`,
  ...Object.entries(memoryAt).map(([n, m]) => `| after ${n} changes | ${m.rss} |`),
];
if (memoryAfterPaste) {
  memoryRows.push(`| after pasting ${memoryAfterPaste.bytes} bytes before the middle copy | ${memoryAfterPaste.rss} |`);
}
// A section of docs/benchmarks.md (bench/run --docs appends it there).
const command = ['node bench/lsp.mjs', ...process.argv.slice(3)].join(' ');
console.log(`## minicc-lsp: a one-character didChange in a ${mib} MiB document to its publishDiagnostics

\`${command}\`: ${text.length} bytes, ${text.split('\n').length - 1} lines; ${changes} changes over the server's pipes,
alternately typing a letter after a constant in the middle (one error) and deleting it (none).

| didChange to publishDiagnostics | ms |
|---|---:|
| median | ${at(0.5).toFixed(2)} |
| median, typing (one error published) | ${typed.toFixed(2)} |
| median, deleting (no error) | ${deleted.toFixed(2)} |
| 95th percentile | ${at(0.95).toFixed(2)} |
| max | ${sorted[sorted.length - 1].toFixed(2)} |
| min | ${sorted[0].toFixed(2)} |
| the first change after didOpen | ${times[0].toFixed(2)} |
| the server's CPU time a change (user + system) | ${cpuPerChange.toFixed(2)} |
| median of 20 more: a change, then a hover beside it, to the hover's answer | ${medianOf(changeHoverTimes).toFixed(2)} |

| the server's memory | VmRSS KiB |
|---|---:|
${memoryRows.join('\n')}
| peak (VmHWM) | ${peak} |

Each request once on that document: from sending it to the first byte of its
answer (which the server sends once it is whole), to its last byte, and to
the answer parsed by the client; the server's CPU time (clock
ticks of 10 ms); the server's memory before it, and its peak while it answers
(VmHWM started anew before the request; in parentheses where it could not
be, the peak of the whole run), beside the memory before it and the answer:

| request | ms to its first byte | ms to the answer | ms to it parsed | server CPU ms | answer bytes | VmRSS before KiB | peak KiB | before + answer KiB |
|---|---:|---:|---:|---:|---:|---:|---:|---:|
${requestRows.join('\n')}
`);
