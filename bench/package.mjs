// The npm package's documents against the page's JSON texts, for the record
// (not a test):
//   node bench/package.mjs [WASM_DIR]      (default build/wasm)
// For a 100 KB source, valid and with an error in about every 100th
// statement: the median of 41 runs, the ways taking turns, of today's m.parse + JSON.parse (and
// with m.lex + JSON.parse for the tokens), against the package's parse with
// every node, error and token read once (their every field) and delete().
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const wasmDir = path.resolve(process.argv[2] ?? path.join(root, 'build/wasm'));
const m = await createRequire(import.meta.url)(path.join(wasmDir, 'minicc.js'))({ printErr() {} });
const minicc = await import(pathToFileURL(path.join(wasmDir, 'npm/index.js')).href);
await minicc.init();

// Valid statements of every kind, repeated to about the size wanted; every
// hundredth return misspelt when asked.
function program(size, broken) {
  const unit = fs.readFileSync(path.join(root, 'examples/statements.c'), 'utf8') +
    fs.readFileSync(path.join(root, 'examples/else_if.c'), 'utf8');
  let n = 0;
  const text = unit.repeat(Math.round(size / unit.length)).replace(/return/g, (r) => (broken && ++n % 100 === 0 ? 'retrun' : r));
  return new TextEncoder().encode(text);
}

function readAll(doc) {
  let sum = 0;
  const point = (p) => p.line + p.column + p.offset;
  for (const s of doc.nodes()) {
    sum += s.kind.length + s.constant.length + point(s.start) + point(s.end);
    if (s.then !== null) sum++;
    if (s.else !== null) sum++;
  }
  for (const e of doc.errors) {
    sum += e.kind.length + point(e.place) + e.message.length + e.found.length + (e.expected ?? '').length +
      (e.note ?? '').length + e.related.length;
    for (const edit of e.fix ?? []) sum += point(edit.start) + point(edit.end) + edit.text.length;
  }
  for (const t of doc.tokens) sum += t.type.length + t.text.length + point(t.start) + point(t.end);
  return sum;
}

const median = (runs) => runs.sort((x, y) => x - y)[runs.length >> 1];
// The runs of the ways alternate, so that a load that comes and goes on the
// machine weighs on each alike.
function time(ways, runs = 41) {
  const ms = ways.map(() => []);
  for (let i = 0; i < runs; i++) {
    ways.forEach((run, k) => {
      const t0 = performance.now();
      run();
      ms[k].push(performance.now() - t0);
    });
  }
  return ms.map(median);
}

for (const broken of [false, true]) {
  const bytes = program(100 * 1024, broken);
  const doc = minicc.parse(bytes);
  const counts = `${[...doc.nodes()].length} statements, ${doc.errors.length} errors, ${doc.tokens.length} tokens`;
  doc.delete();
  const [json, jsonWithTokens, records] = time([
    () => JSON.parse(m.parse(bytes)),
    () => [JSON.parse(m.parse(bytes)), JSON.parse(m.lex(bytes))],
    () => {
      const d = minicc.parse(bytes);
      readAll(d);
      d.delete();
    },
  ]);
  console.log(`${bytes.length} bytes${broken ? ' with errors' : ''} (${counts}):`);
  console.log(`  m.parse + JSON.parse            ${json.toFixed(2)} ms`);
  console.log(`  ... + m.lex + JSON.parse        ${jsonWithTokens.toFixed(2)} ms`);
  console.log(`  package: parse, read all, delete ${records.toFixed(2)} ms` +
    ` (${(records / json).toFixed(2)}x the first, ${(records / jsonWithTokens).toFixed(2)}x the second)`);
}
