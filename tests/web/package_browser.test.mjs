// The npm package in a real browser: its tarball installed into a fresh
// folder, served over HTTP (a page from file:// may not import modules), and
// imported by a page through an import map and by a module worker by path.
// Its documents must equal the native command's JSON there too.
//   MINICC_PACKAGE, MINICC_NPM           the tarball, npm (install_package.mjs)
//   MINICC_NATIVE_PARSE, MINICC_SOURCE_DIR  the command, the inputs (native.mjs)
//   MINICC_CHROMIUM                      the browser (chromium.mjs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchChromium } from './chromium.mjs';
import { installPackage } from './install_package.mjs';
import { edgeCases, nativeDocument, someInputs } from './native.mjs';

const PAGE = `<!DOCTYPE html>
<meta charset="utf-8">
<title>minicc package</title>
<script type="importmap">{"imports": {"minicc": "./node_modules/minicc/index.js"}}</script>
<script type="module">
import { init, parse, format, SyntaxErrors } from 'minicc';
await init();
// The document of each source (arrays of bytes) as JSON text, and what
// format throws.
window.documents = (sources) => sources.map((bytes) => {
  const doc = parse(Uint8Array.from(bytes));
  const text = JSON.stringify(doc);
  doc.delete();
  return text;
});
window.formatFailure = (text) => {
  try {
    format(text);
    return null;
  } catch (e) {
    return { isSyntaxErrors: e instanceof SyntaxErrors, count: e.errors.length, message: e.message };
  }
};
document.body.dataset.ready = 'true';
</script>
`;

const WORKER = `import { init, parse } from './node_modules/minicc/index.js';
onmessage = async (e) => {
  await init();
  const doc = parse(e.data);
  postMessage(JSON.stringify(doc));
  doc.delete();
};
`;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json' };

let dir;
let server;
let browser;
let page;
const pageErrors = [];

before(async () => {
  dir = installPackage();
  fs.writeFileSync(path.join(dir, 'index.html'), PAGE);
  fs.writeFileSync(path.join(dir, 'worker.js'), WORKER);
  server = http.createServer((request, response) => {
    const file = path.join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  browser = await launchChromium();
  page = browser.context.pages()[0] ?? await browser.context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  // The page shows nothing: its body is there, not visible.
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test('a page that imports the package gets the command\'s documents', async () => {
  const inputs = [...someInputs(), ...edgeCases.map(([what, text]) => [what, Buffer.from(text, 'latin1')])];
  const texts = await page.evaluate((sources) => window.documents(sources), inputs.map(([, bytes]) => [...bytes]));
  inputs.forEach(([what, bytes], k) => assert.equal(texts[k], JSON.stringify(nativeDocument(bytes)), what));
  const failure = await page.evaluate(() => window.formatFailure('if (1 return 2\nretrun 3'));
  assert.deepEqual(failure, { isSyntaxErrors: true, count: 2,
    message: "minicc: 1:7: expected ')' after the condition, found 'return' (and 1 more)" });
  assert.deepEqual(pageErrors, []);
});

test('so does a module worker that imports it', async () => {
  const bytes = Buffer.from('if (1) return 2 else retrun 3\n');
  const text = await page.evaluate((source) => new Promise((resolve, reject) => {
    const worker = new Worker('./worker.js', { type: 'module' });
    worker.onmessage = (e) => resolve(e.data);
    worker.onerror = (e) => reject(new Error(e.message));
    worker.postMessage(Uint8Array.from(source));
  }), [...bytes]);
  assert.equal(text, JSON.stringify(nativeDocument(bytes)));
});
