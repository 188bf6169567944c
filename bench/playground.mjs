// Size and speed of the browser playground, for the record (not a test):
//   node bench/playground.mjs [WEB_DIR]      (default build/wasm; needs tests/web's npm ci)
// Writes the module's size plain and gzipped; lex and parse of a 100 KB
// source inside the page (performance.now around the module's calls and the
// JSON.parse of their documents, median of 21 runs); the steps, the layout
// and fix-all of the same source (median of 11); and, in a 1 MB source,
// the delay from each typed key to the next frame and from an edit to the
// panes' update; and, in a 100 KB source with the tree shown as a picture,
// the time from each edit's input event to the first frame after the render
// that shows it (median of 20 edits), in a page of its own and in the page
// that held the 1 MB source.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const root = fileURLToPath(new URL('..', import.meta.url));
const webDir = path.resolve(process.argv[2] ?? path.join(root, 'build/wasm'));
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');

const module = fs.readFileSync(path.join(webDir, 'minicc.js'));
console.log(`minicc.js: ${module.length} bytes, gzip -9: ${zlib.gzipSync(module, { level: 9 }).length} bytes`);

// Valid statements of every kind, repeated to about the size wanted.
function program(size) {
  const unit = fs.readFileSync(path.join(root, 'examples/statements.c'), 'utf8') +
    fs.readFileSync(path.join(root, 'examples/else_if.c'), 'utf8');
  return unit.repeat(Math.round(size / unit.length));
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'minicc-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.MINICC_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  chromiumSandbox: process.getuid() !== 0,  // the sandbox does not run as root
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
  viewport: { width: 1280, height: 720 },
});
const page = context.pages()[0] ?? await context.newPage();
await page.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
await page.waitForSelector('body[data-ready]');

const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
const small = program(100 * 1024);
const runs = await page.evaluate((text) => {
  const m = window.playground.module;
  const bytes = new TextEncoder().encode(text);
  const out = { lex: [], parse: [], json: [], tokens: 0, statements: 0 };
  for (let i = 0; i < 21; i++) {
    const t0 = performance.now();
    const lex = m.lex(bytes);
    const t1 = performance.now();
    const parse = m.parse(bytes);
    const t2 = performance.now();
    const tokens = JSON.parse(lex).tokens;
    const doc = JSON.parse(parse);
    const t3 = performance.now();
    out.lex.push(t1 - t0);
    out.parse.push(t2 - t1);
    out.json.push(t3 - t2);
    out.tokens = tokens.length;
    out.statements = doc.statements.length;
  }
  return out;
}, small);
console.log(`100 KB source (${small.length} bytes, ${runs.tokens} tokens, ${runs.statements} statements), median of 21:` +
  ` lex ${median(runs.lex).toFixed(2)} ms, parse ${median(runs.parse).toFixed(2)} ms,` +
  ` JSON.parse of both ${median(runs.json).toFixed(2)} ms`);

// The Steps view's records, Format and Fix all, each of the whole source.
const edits = await page.evaluate((text) => {
  const m = window.playground.module;
  const bytes = new TextEncoder().encode(text);
  const out = { steps: [], format: [], fixAll: [], count: 0 };
  for (let i = 0; i < 11; i++) {
    for (const name of ['steps', 'format', 'fixAll']) {
      const t0 = performance.now();
      const result = m[name](bytes);
      out[name].push(performance.now() - t0);
      if (name === 'steps') out.count = result.length / m.STEP_WORDS;
    }
  }
  return out;
}, small);
console.log(`100 KB source, median of 11: steps ${median(edits.steps).toFixed(2)} ms (${edits.count} steps),` +
  ` format ${median(edits.format).toFixed(2)} ms, fix all ${median(edits.fixAll).toFixed(2)} ms`);

// A whole update of the page (module, JSON, model, rows in view) for each size.
for (const size of [100 * 1024, 1024 * 1024]) {
  const text = program(size);
  const stats = await page.evaluate(async (text) => {
    await window.playground.load(text);
    return window.playground.stats.last;
  }, text);
  const f = (x) => x.toFixed(1);
  console.log(`update of a ${size / 1024} KB source${stats.worker ? ' in the worker' : ''}: total ${f(stats.total)} ms` +
    ` (lex ${f(stats.lex)}, parse ${f(stats.parse)},` +
    ` JSON.parse ${f(stats.json)}, model ${f(stats.model)}, render ${f(stats.render)})`);
}

// Typing into the 1 MB source, key by key as a user does (60 ms apart, in
// the middle of the text): each key's delay from its event to the next frame
// drawn after its input, and, for each burst of keys, from the first key that
// the last update's text holds to that update. First where a click in the
// middle of the text puts the caret, typing lines; then inside a statement,
// just after the `if (1) ` of an `if (1) if (2) ...` in the middle, where each
// key leaves a broken `if` (whose open if an `else` after it may close).
async function typing(what, keysTyped, placeCaret) {
  await page.evaluate(() => {
    const keys = (window.benchKeys = []);
    window.benchKeyDown = (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => keys.push(performance.now() - t0));
    };
    document.getElementById('source').addEventListener('keydown', window.benchKeyDown);
  });
  await placeCaret();
  const latencies = [];
  for (let burst = 0; burst < 3; burst++) {
    const before = await page.evaluate(() => window.playground.stats.updates);
    await page.keyboard.type(keysTyped, { delay: 60 });
    // The update that shows the burst's last key.
    await page.waitForFunction((n) => window.playground.stats.updates > n &&
      window.playground.text === window.playground.source, before);
    latencies.push(await page.evaluate(() => window.playground.stats.last.latency));
  }
  // The frame asked for at each key is drawn between the key and its input
  // event: it would delay the frame of each edit measured below.
  const keys = await page.evaluate(() => {
    document.getElementById('source').removeEventListener('keydown', window.benchKeyDown);
    return window.benchKeys;
  });
  const max = (a) => Math.max(...a);
  console.log(`typing into 1 MB ${what} (${keys.length} keys) at 60 ms a key: key to next frame median` +
    ` ${median([...keys]).toFixed(1)} ms, max ${max(keys).toFixed(1)} ms; first key held to the update showing the` +
    ` burst ${latencies.map((x) => x.toFixed(0)).join(', ')} ms`);
}
await typing('where a click puts the caret', 'return 42\n', async () => {
  // To the middle of the text, and a click there puts the caret in it.
  await page.evaluate(() => {
    const scroller = document.getElementById('scroller');
    scroller.scrollTop = scroller.scrollHeight / 2;
  });
  await page.waitForTimeout(200);
  const box = await page.locator('#scroller').boundingBox();
  await page.mouse.click(box.x + 100, box.y + box.height / 2);
});
await typing('into the middle of a statement', 'return 42 ', async () => {
  await page.evaluate(() => {
    const source = document.getElementById('source');
    const at = source.value.indexOf('if (1) if (2)', source.value.length >> 1) + 'if (1) '.length;
    source.focus();
    source.setSelectionRange(at, at);
  });
  await page.waitForTimeout(200);
});
const max = (a) => Math.max(...a);

// Edits of a 100 KB source with the picture shown, one at a time: from the
// input event to the requestAnimationFrame after the render of its text.
// Measured in a page of its own, and again in the page that held the 1 MB
// source above.
async function editsOf(page, where) {
  await page.bringToFront();
  await page.setViewportSize({ width: 1024, height: 768 });
  await page.evaluate((text) => window.playground.load(text), small);
  // (An older page, without the picture, is measured with its rows.)
  const picture = (await page.$('#tree-as-picture')) !== null;
  if (picture) await page.click('#tree-as-picture');
  await page.evaluate(() => {
    const frames = (window.benchFrames = []);
    // Caught on the way down, before the page's own handler, which may
    // render the edit at once.
    document.addEventListener('input', (e) => {
      const t0 = e.timeStamp;
      const before = window.playground.stats.updates;
      const check = () => {
        const p = window.playground;
        if (p.stats.updates > before && p.text === p.source) {
          const last = p.stats.last;
          frames.push({ frame: performance.now() - t0, rendered: last.latency,
            analysis: last.lex + last.parse + last.json + last.model, render: last.render });
        }
        else requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    }, true);
    const scroller = document.getElementById('scroller');
    scroller.scrollTop = scroller.scrollHeight / 2;
  });
  await page.waitForTimeout(200);
  const middle = await page.locator('#scroller').boundingBox();
  await page.mouse.click(middle.x + 100, middle.y + middle.height / 2);
  // The caret just after the first short constant from the middle of the
  // lines the textarea holds that has more tokens after it on its line
  // (the click lands on a line that differs from page to page), so that
  // each edit is a digit typed into a constant, and deleted, and changes
  // what a typical key does: the constant's node, its line and the token
  // rows after it.
  await page.evaluate(() => {
    const source = document.getElementById('source');
    const digits = /\b\d{1,3}\b(?=[^\n]*\S)/g;
    digits.lastIndex = source.value.length >> 1;
    const found = digits.exec(source.value);
    source.setSelectionRange(found.index + found[0].length, found.index + found[0].length);
  });
  for (let k = 0; k < 20; k++) {
    if (k % 2) await page.keyboard.press('Backspace');
    else await page.keyboard.type('7');
    await page.waitForFunction((n) => window.benchFrames.length > n, k);
  }
  const frames = await page.evaluate(() => window.benchFrames);
  const drawn = await page.$$eval('#picture .node', (es) => es.length);
  const of = (key) => frames.map((f) => f[key]);
  const f = (x) => x.toFixed(1);
  console.log(`edits of a 100 KB source ${where} with ${picture ? `the picture shown (${drawn} nodes drawn)` : 'the tree as rows'},` +
    ` median of ${frames.length}:` +
    ` input event to the frame after the render ${f(median(of('frame')))} ms (slowest ${f(max(of('frame')))} ms),` +
    ` to the render's end ${f(median(of('rendered')))} ms (slowest ${f(max(of('rendered')))} ms);` +
    ` the analysis (its timings added up) ${f(median(of('analysis')))} ms,` +
    ` the page's render ${f(median(of('render')))} ms,` +
    ` from the render's end to the frame ${f(median(frames.map((x) => x.frame - x.rendered)))} ms`);
}
const own = await context.newPage();
await own.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
await own.waitForSelector('body[data-ready]');
await editsOf(own, 'in a page of its own');
await editsOf(page, 'in the page that held the 1 MB source');

await context.close();
fs.rmSync(profile, { recursive: true, force: true });
