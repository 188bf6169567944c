// The playground in a real browser: Debian's chromium, driven by
// playwright-core (never a downloaded browser), loads the page from file://
// with a program in the fragment, and the marks of tokens, tree nodes and
// every error must agree with the module's documents; then an edit is typed
// and a tree node hovered, with a screenshot of that (docs/playground.png is
// a copy of it). The panes' rows are never cut, at 1024x768 and at 150% zoom.
//   MINICC_WEB_DIR     the page (index.html, minicc.js): the build or where it is installed
//   MINICC_SCREENSHOT  where the screenshot goes (default: playground.png in MINICC_WEB_DIR); the
//                      picture's, playground-picture.png, goes beside it
//   MINICC_CHROMIUM    the browser, if not `chromium` on PATH
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { launchChromium } from './chromium.mjs';
import { randomProgram, rng } from './random_programs.mjs';

const require = createRequire(import.meta.url);
const sourceDir = process.env.MINICC_SOURCE_DIR ?? fileURLToPath(new URL('../..', import.meta.url));
const webDir = process.env.MINICC_WEB_DIR ?? path.join(sourceDir, 'build/wasm');

let browser;
let page;
let module;
const pageErrors = [];

before(async () => {
  const createMinicc = require(path.join(webDir, 'minicc.js'));
  module = await createMinicc({ printErr() {} });
  browser = await launchChromium();
  page = browser.context.pages()[0] ?? await browser.context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
});

after(async () => {
  await browser?.close();
});

const docs = (text) => {
  const bytes = Buffer.from(text, 'utf8');
  return { tokens: JSON.parse(module.lex(bytes)).tokens, parse: JSON.parse(module.parse(bytes)) };
};

// Every node of the trees, in document order.
function nodes(statements) {
  const out = [];
  const walk = (s) => {
    if (!s) return;
    out.push(s.type);
    walk(s.statement_if);
    walk(s.statement_else);
  };
  statements.forEach(walk);
  return out;
}

async function marks() {
  return page.evaluate(() => ({
    tokens: [...document.querySelectorAll('#highlight [data-token]')].map((e) => [e.dataset.token, +e.dataset.offset]),
    nodes: [...document.querySelectorAll('[data-node]')].map((e) => e.dataset.node),
    error: [...document.querySelectorAll('[data-error-offset]')].map((e) => +e.dataset.errorOffset),
    errorTokens: [...document.querySelectorAll('#highlight .error-token')].map((e) => +e.dataset.offset),
    // An item's text is its error's; its fix's button is apart.
    listed: [...document.querySelectorAll('#errors [data-goto-offset]')].map((e) => {
      const item = e.cloneNode(true);
      item.querySelectorAll('[data-fix]').forEach((b) => b.remove());
      return [+e.dataset.gotoOffset, item.textContent];
    }),
    fixes: [...document.querySelectorAll('#errors [data-goto-offset]')].map((e) => e.querySelector('[data-fix]') !== null),
  }));
}

// Every token but TOKEN_EOF is an element, except the later bytes of a
// character of several bytes: the character is one element, its first
// byte's. Every error is one element, and one item of the list.
function assertMarks(actual, text) {
  const { tokens, parse } = docs(text);
  const bytes = Buffer.from(text, 'utf8');
  const continuation = (b) => (bytes[b] & 0xc0) === 0x80;
  assert.deepEqual(actual.tokens, tokens.filter((t) => t.type !== 'TOKEN_EOF' && !continuation(t.offset))
    .map((t) => [t.type, t.offset]));
  assert.deepEqual(actual.nodes, nodes(parse.statements));
  assert.deepEqual(actual.error, parse.errors.map((e) => e.offset));
  assert.deepEqual(actual.listed, parse.errors.map((e) =>
    [e.offset, `${e.line}:${e.column} error: ${e.message}` + (e.note ? `note: ${e.note}` : '')]));
  assert.deepEqual(actual.fixes, parse.errors.map((e) => e.fix !== null));
  return parse;
}

// The 'é' is two bytes and so two invalid tokens, and every offset after it
// is one more in bytes than in characters.
const program = 'return 0\nif (1) return 2 else return 3\nif (1 return 4 \u00e9 5\n';

test('the page marks the tokens, nodes and error of the program in its fragment', async () => {
  const url = pathToFileURL(path.join(webDir, 'index.html')).href + '#src=' + encodeURIComponent(program);
  await page.goto(url);
  await page.waitForSelector('body[data-ready]');
  // The analyses run in a worker made from the page's own scripts.
  assert.equal(await page.evaluate(() => window.playground.worker), true);
  const parse = assertMarks(await marks(), program);
  // The reading goes on after the first error, to the 'é'.
  assert.deepEqual(parse.errors.map((e) => [e.offset, e.found]), [[45, 'TOKEN_RETURN'], [54, 'TOKEN_INVALID']]);
  assert.deepEqual((await marks()).errorTokens, [45, 54]);
  assert.match((await marks()).listed[0][1], /expected '\)' after the condition, found 'return'/);
  // The two bytes of the 'é' are two tokens but one element, marked with the
  // first byte's token and offset.
  const texts = await page.$$eval('#highlight [data-token]', (es) => es.map((e) => [e.textContent, +e.dataset.offset]));
  assert.deepEqual(texts.slice(-3), [['4', 52], ['\u00e9', 54], ['5', 57]]);
  const { tokens } = docs(program);
  assert.deepEqual(tokens.slice(-5, -1).map((t) => [t.type, t.offset]),
    [['TOKEN_CONSTANT', 52], ['TOKEN_INVALID', 54], ['TOKEN_INVALID', 55], ['TOKEN_CONSTANT', 57]]);
});

test('an edit typed in the source updates the marks and the fragment', async () => {
  const updates = await page.evaluate(() => +document.body.dataset.updates);
  await page.focus('#source');
  // To the third line, after "if (1", and close the condition.
  await page.keyboard.press('Control+End');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Home');
  for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight');
  await page.keyboard.type(')');
  const edited = 'return 0\nif (1) return 2 else return 3\nif (1) return 4 \u00e9 5\n';
  await page.waitForFunction((text) => window.playground.text === text, edited);
  assert.ok(await page.evaluate(() => +document.body.dataset.updates) > updates);
  const parse = assertMarks(await marks(), edited);
  // Now the 'é' is the only error.
  assert.deepEqual(parse.errors.map((e) => [e.offset, e.found]), [[55, 'TOKEN_INVALID']]);
  assert.deepEqual((await marks()).errorTokens, [55]);
  // The error's item in the list, reached by key, takes the caret to the error.
  await page.focus('#errors [data-goto-offset]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('source').selectionStart]),
    ['source', 55]);
  // The address follows once typing pauses.
  await page.waitForFunction((text) => decodeURIComponent(location.hash.replace(/^#src=/, '')) === text, edited);
});

test('hovering a tree node highlights its bytes in the source, and a token its row and node', async () => {
  const node = page.locator('[data-node="STATEMENT_IF_ELSE"]').first();
  await node.hover();
  const [start, end] = await node.evaluate((e) => [+e.dataset.start, +e.dataset.end]);
  assert.deepEqual([start, end], [9, 38]);
  const lit = await page.$$eval('#highlight [data-token].hl', (es) => es.map((e) => +e.dataset.offset));
  const expected = docs(await page.evaluate(() => window.playground.text)).tokens
    .filter((t) => t.offset >= start && t.offset + t.str.length <= end).map((t) => t.offset);
  assert.deepEqual(lit, expected);
  assert.equal(lit.length, 9);
  await page.screenshot({ path: process.env.MINICC_SCREENSHOT ?? path.join(webDir, 'playground.png') });

  // The other way round: the constant '3' in the source lights its row in the
  // listing and its expression in the tree.
  const three = page.locator('#highlight [data-token="TOKEN_CONSTANT"][data-offset="37"]');
  const box = await three.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector('#tokens .row.hl');
  const rows = await page.$$eval('#tokens .row.hl', (es) => es.map((e) => e.textContent));
  assert.deepEqual(rows.map((r) => r.replace(/\s+/g, ' ')), ["2:29 TOKEN_CONSTANT '3'"]);
  const treeRows = await page.$$eval('#tree .row.hl', (es) => es.map((e) => e.textContent));
  assert.deepEqual(treeRows, ["expression: TOKEN_CONSTANT '3' 2:29"]);
});

test('a new fragment and a picked example load their sources, and the address follows', async () => {
  const text = 'if (2) return 5\n';
  await page.evaluate((text) => { location.hash = '#src=' + encodeURIComponent(text); }, text);
  await page.waitForFunction((text) => window.playground.text === text, text);
  assert.deepEqual((await marks()).nodes, ['STATEMENT_IF_ELSE', 'STATEMENT_RETURN']);

  const example = fs.readFileSync(path.join(sourceDir, 'examples/else_if.c'), 'utf8');
  await page.getByLabel('Example').selectOption({ label: 'else_if.c' });
  await page.waitForFunction((text) => window.playground.text === text, example);
  assertMarks(await marks(), example);
  await page.waitForFunction((text) => decodeURIComponent(location.hash.replace(/^#src=/, '')) === text, example);
});

// A long source keeps only a window of lines in the textarea; edits go to
// the right place of the whole text all the same.
test('a long source is edited in the middle and at its end', async () => {
  const lines = Array.from({ length: 6000 }, (_, k) => `return ${k}`);
  const text = lines.join('\n') + '\n';
  await page.evaluate((text) => window.playground.load(text), text);
  const held = await page.evaluate(() => window.playground.window);
  assert.ok(held.more && held.last - held.first < 1000, JSON.stringify(held));

  const offset = lines.slice(0, 3000).join('\n').length + 1;
  await page.evaluate(() => {
    const scroller = document.getElementById('scroller');
    scroller.scrollTop = 3000 * 20 - 100;
  });
  const line3000 = page.locator(`#highlight [data-token="TOKEN_RETURN"][data-offset="${offset}"]`);
  await line3000.waitFor();
  const box = await line3000.boundingBox();
  await page.mouse.click(box.x + 1, box.y + box.height / 2);
  await page.keyboard.type('if (1) ');
  let edited = text.slice(0, offset) + 'if (1) ' + text.slice(offset);
  await page.waitForFunction((text) => window.playground.text === text, edited);
  const { tokens } = docs(edited);
  const known = new Set(tokens.map((t) => t.type + '@' + t.offset));
  const shown = (await marks()).tokens;
  assert.ok(shown.length > 50 && shown.every(([type, at]) => known.has(type + '@' + at)));
  assert.ok(shown.some(([type, at]) => type === 'TOKEN_IF' && at === offset));
  assert.deepEqual((await marks()).nodes.length > 0, true);

  await page.keyboard.press('Control+End');
  await page.keyboard.type('return 1');
  edited += 'return 1';
  await page.waitForFunction((text) => window.playground.text === text, edited);
  assert.equal(await page.evaluate(() => window.playground.source), edited);

  // Scrolled far from the caret, the next key goes to the caret, not to
  // where the view is.
  await page.evaluate(() => { document.getElementById('scroller').scrollTop = 1000 * 20; });
  await page.waitForFunction(() => window.playground.window.first < 1000);
  await page.keyboard.type('0');
  edited += '0';
  await page.waitForFunction((text) => window.playground.text === text, edited);

  // The arrow keys and Backspace cross the window's edges: from the top,
  // 700 lines down (past the lines the window holds at first), then join that
  // line to the one before it.
  await page.keyboard.press('Control+Home');
  for (let i = 0; i < 700; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Backspace');
  const at = lines.slice(0, 700).join('\n').length;
  edited = edited.slice(0, at) + edited.slice(at + 1);
  await page.waitForFunction((text) => window.playground.text === text, edited);
  const now = new Set(docs(edited).tokens.map((t) => t.type + '@' + t.offset));
  const seen = (await marks()).tokens;
  assert.ok(seen.some(([, offset]) => offset === at) && seen.every(([type, offset]) => now.has(type + '@' + offset)));
});

// Each of the usual mistakes, and an error at the end of the input: every
// error is marked at its place and listed with its note, and a click on an
// item takes the caret there.
test('every error is marked and listed with its note; a click goes to it', async () => {
  const text = 'retrun 1\nreturn 2;\nif (1 return 3 else return 4\n{ return 5 }\nif (2) return 6 else';
  await page.evaluate((text) => window.playground.load(text), text);
  const parse = assertMarks(await marks(), text);
  assert.equal(parse.errors.length, 6);
  assert.deepEqual(parse.errors.map((e) => e.note !== null), [true, true, false, true, true, false]);
  // The last error is at the end of the input, where no token stands.
  const eof = await page.$$eval('#highlight .error-eof', (es) => es.map((e) => +e.dataset.errorOffset));
  assert.deepEqual(eof, [text.length]);
  assert.equal(await page.textContent('#status'), '6 errors');
  for (const k of [3, 0, 5]) {
    await page.locator('#errors [data-goto-offset]').nth(k).click();
    assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('source').selectionStart]),
      ['source', parse.errors[k].offset]);
  }
});

// Whether any row of the token listing or the tree is cut: a row's text must
// end inside the row, and the list must scroll far enough to show it.
async function cutRows() {
  return page.evaluate(() => {
    const cut = [];
    for (const id of ['tokens', 'tree']) {
      const list = document.getElementById(id);
      for (const row of list.querySelectorAll('.row')) {
        const range = document.createRange();
        range.selectNodeContents(row);
        const text = range.getBoundingClientRect();
        const box = row.getBoundingClientRect();
        const reach = list.getBoundingClientRect().left - list.scrollLeft + list.scrollWidth;
        if (text.right > box.right + 0.5 || text.right > reach + 0.5) cut.push(id + ': ' + row.textContent);
      }
    }
    return cut;
  });
}

test('no row of the panes is cut, at 1024x768, at 150% zoom and with a narrowed pane', async () => {
  // Deep nesting, long constants and a long token of high bytes.
  const text = 'if (1) '.repeat(30) + 'return 123456789012345678901234567890 else return 2\n' +
    'return 1 \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n' +
    'if (4) if (5) return 6 else return 7 else return 8\n';
  try {
    // 150% zoom of a 1024x768 window lays the page out at 683x512.
    for (const [width, height] of [[1024, 768], [683, 512]]) {
      await page.setViewportSize({ width, height });
      await page.evaluate((text) => window.playground.load(text), text);
      assert.equal(await page.textContent('#tree-count'), '(3 statements)');
      assert.deepEqual(await cutRows(), [], `at ${width}x${height}`);
      // The deepest rows, scrolled to.
      await page.evaluate(() => {
        const tree = document.getElementById('tree');
        tree.scrollTop = 30 * 2 * 20;
        tree.scrollLeft = tree.scrollWidth;
      });
      await page.waitForTimeout(50);
      assert.deepEqual(await cutRows(), [], `at ${width}x${height}, scrolled`);
      const overflows = await page.$eval('#tree', (e) => e.scrollWidth > e.clientWidth);
      assert.ok(overflows, 'the deep rows are wider than the pane, which scrolls sideways');
    }
    // The tree pane made narrower by its splitter.
    const splitter = page.locator('.splitter').nth(1);
    const before = await page.$eval('#tree', (e) => e.getBoundingClientRect().width);
    const box = await splitter.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 60, box.y + 100, { steps: 4 });
    await page.mouse.up();
    const after = await page.$eval('#tree', (e) => e.getBoundingClientRect().width);
    assert.ok(Math.abs(before - 60 - after) < 2, `${before} to ${after}`);
    assert.deepEqual(await cutRows(), []);
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

test('the panes are resized by their splitters, by mouse and by key', async () => {
  const widths = () => page.$$eval('main > .pane', (es) => es.map((e) => Math.round(e.getBoundingClientRect().width)));
  const [source, tokens, tree] = await widths();
  const box = await page.locator('.splitter').first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 50);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 - 100, box.y + 50, { steps: 5 });
  await page.mouse.up();
  let now = await widths();
  assert.ok(Math.abs(now[0] - (source - 100)) <= 2 && Math.abs(now[1] - (tokens + 100)) <= 2, JSON.stringify(now));
  assert.ok(Math.abs(now[2] - tree) <= 2);
  await page.focus('.splitter >> nth=1');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  const moved = await widths();
  assert.ok(Math.abs(moved[2] - (now[2] + 48)) <= 2, JSON.stringify(moved));
  // A pane is never made narrower than a usable width.
  for (let i = 0; i < 60; i++) await page.keyboard.press('ArrowRight');
  now = await widths();
  assert.ok(now[1] + now[2] === moved[1] + moved[2] || Math.abs(now[1] + now[2] - moved[1] - moved[2]) <= 2);
  assert.ok(now[2] >= 119, JSON.stringify(now));
});

// The page before the module is ready: a copy whose module never finishes
// loading shows the source of its address, uncoloured, and a note.
test('the source from the address is shown at once, with a note, while the module loads', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'minicc-page-'));
  try {
    for (const file of fs.readdirSync(webDir)) {
      if (fs.statSync(path.join(webDir, file)).isFile()) fs.copyFileSync(path.join(webDir, file), path.join(dir, file));
    }
    fs.writeFileSync(path.join(dir, 'minicc.js'), 'var createMinicc = () => new Promise(() => {});\n');
    const text = 'if (1) return 2\nreturn <3>\n';
    const slow = await browser.context.newPage();
    try {
      await slow.goto(pathToFileURL(path.join(dir, 'index.html')).href + '#src=' + encodeURIComponent(text));
      await slow.waitForFunction((text) => document.getElementById('highlight').textContent === text + '\n', text);
      assert.equal(await slow.inputValue('#source'), text);
      assert.equal(await slow.isVisible('#loading'), true);
      assert.match(await slow.textContent('#loading'), /Loading the WebAssembly module/);
      assert.equal(await slow.evaluate(() => document.body.dataset.ready), undefined);
      // Typed keys and a new address are shown as they stand too.
      await slow.focus('#source');
      await slow.keyboard.press('Control+End');
      await slow.keyboard.type('if (9');
      await slow.waitForFunction((text) => document.getElementById('highlight').textContent === text + '\n',
        text + 'if (9');
      await slow.evaluate(() => { location.hash = '#src=' + encodeURIComponent('return 5\n'); });
      await slow.waitForFunction(() => document.getElementById('highlight').textContent === 'return 5\n\n');
    } finally {
      await slow.close();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.equal(await page.isVisible('#loading'), false);
});

// A character of several bytes that starts the source (and so the first
// line drawn) is one element with its first byte's token, offset and error.
for (const [what, text] of [['two', '\u00e9\nreturn x'], ['three', '\u20ac return 1\n'], ['four', '\u{1f600}\nreturn 1']]) {
  test(`a ${what}-byte invalid character at the start is marked with its first byte's token and error`, async () => {
    await page.evaluate((text) => window.playground.load(text), text);
    const parse = assertMarks(await marks(), text);
    assert.equal(parse.errors[0].offset, 0);
    assert.equal((await marks()).errorTokens[0], 0);
  });
}

// The messages beside the lines stand whole inside the source pane, for a
// short line and for one longer than the pane, before and after scrolling
// sideways.
test('the error messages beside the lines are never cut at the pane edge', async () => {
  const text = 'if (1 return 2\nreturn ' + '1'.repeat(120) + ' 3\nretrun 4\n';
  try {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.evaluate((text) => window.playground.load(text), text);
    const { parse } = docs(text);
    for (const left of [0, 400]) {
      await page.evaluate((left) => { document.getElementById('scroller').scrollLeft = left; }, left);
      await page.waitForTimeout(50);
      const boxes = await page.evaluate(() => {
        const view = document.getElementById('scroller').getBoundingClientRect();
        return [...document.querySelectorAll('#highlight .error-lens')].map((e) => {
          const box = e.getBoundingClientRect();
          return { text: e.textContent, inside: box.left >= view.left - 0.5 && box.right <= view.right + 0.5 };
        });
      });
      assert.deepEqual(boxes.map((b) => b.text), parse.errors.map((e) => e.message), `scrolled to ${left}`);
      assert.deepEqual(boxes.map((b) => b.inside), parse.errors.map(() => true), `scrolled to ${left}`);
    }
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

test('the example selector names the example the page opens with, until it is edited', async () => {
  const fresh = await browser.context.newPage();
  try {
    await fresh.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
    await fresh.waitForSelector('body[data-ready]');
    const shown = await fresh.evaluate(() => {
      const select = document.getElementById('example');
      return { label: select.selectedOptions[0].textContent, text: window.playground.text };
    });
    const file = path.join(sourceDir, 'examples', shown.label);
    assert.ok(fs.existsSync(file), `the selector reads ${shown.label}`);
    assert.equal(shown.text, fs.readFileSync(file, 'utf8'));
    await fresh.focus('#source');
    await fresh.keyboard.press('Control+End');
    await fresh.keyboard.type('return 9\n');
    await fresh.waitForFunction(() => window.playground.text.endsWith('return 9\n'));
    assert.equal(await fresh.$eval('#example', (e) => e.selectedOptions[0].textContent), 'Pick an example…');
    await fresh.getByLabel('Example').selectOption({ label: 'else_if.c' });
    await fresh.waitForFunction(() => document.getElementById('example').selectedOptions[0].textContent === 'else_if.c');
  } finally {
    await fresh.close();
  }
});

// The source with one error's edits applied, as the document gives them.
function withFix(text, fix) {
  let bytes = Buffer.from(text, 'utf8');
  for (const edit of [...fix].sort((a, b) => b.start.offset - a.start.offset)) {
    bytes = Buffer.concat([bytes.subarray(0, edit.start.offset), Buffer.from(edit.text), bytes.subarray(edit.end.offset)]);
  }
  return bytes.toString('utf8');
}

// Each error's button applies that error's fix, and only it; undo takes it
// back. Fix all and Format give what the module's fixAll and format give.
const fixable = [
  ['a missing parenthesis', 'if (1 return 2\n'],
  ['a misspelt keyword', 'retrun 1\n'],
  ['a stray semicolon, after a character of two bytes', 'return 1 // \u00e9\nreturn 2;\n'],
  ['several errors', 'retrun 1\nif 1 return 2\nif (3) return 4 else\n'],
];
for (const [what, text] of fixable) {
  test(`the fix buttons, Fix all and Format mend ${what}`, async () => {
    await page.evaluate((text) => window.playground.load(text), text);
    const { parse } = docs(text);
    const withFixes = parse.errors.map((e, k) => [k, e.fix]).filter(([, fix]) => fix);
    assert.ok(withFixes.length > 0);
    const buttons = await page.$$eval('#errors [data-fix]', (es) => es.map((e) => +e.dataset.fix));
    assert.deepEqual(buttons, withFixes.map(([k]) => k));
    for (const [k, fix] of withFixes) {
      await page.locator(`#errors [data-fix="${k}"]`).click();
      const fixed = withFix(text, fix);
      await page.waitForFunction((text) => window.playground.text === text, fixed);
      await page.keyboard.press('Control+z');
      await page.waitForFunction((text) => window.playground.text === text, text);
    }
    await page.click('#fix-all');
    const all = module.fixAll(Buffer.from(text));
    await page.waitForFunction((text) => window.playground.text === text, all.text);
    await page.click('#format');
    const formatted = module.format(Buffer.from(all.text));
    if (formatted.status === 'done') await page.waitForFunction((text) => window.playground.text === text, formatted.text);
    else assert.match(await page.textContent('#status'), /^Not formatted/);
  });
}

// The steps of minicc-parse --trace --json -k from the release build.
const nativeParse = process.env.MINICC_NATIVE_PARSE ?? path.join(sourceDir, 'build/release/minicc-parse');
function nativeTrace(text) {
  let out;
  try {
    out = execFileSync(nativeParse, ['--trace', '--json', '-k', '--max-errors=0', '-'], { input: text, stdio: ['pipe', 'pipe', 'ignore'] });
  } catch (e) {
    out = e.stdout;
  }
  return out.toString('utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
}

// What the source and the view show of the step now.
function stepShown() {
  return page.evaluate(() => ({
    at: +document.getElementById('steps-view').dataset.step,
    token: [...document.querySelectorAll('#highlight .step-token')].map((e) => +e.dataset.offset),
    caret: [...document.querySelectorAll('#highlight .step-caret')].map((e) => +e.dataset.stepOffset),
    lit: [...document.querySelectorAll('#highlight [data-token].hl')].map((e) => +e.dataset.offset),
    said: document.getElementById('steps-said').textContent,
    path: document.querySelectorAll('#steps-path [data-path-offset]').length,
    broken: document.querySelectorAll('#steps-tree .step-node.broken').length,
  }));
}

test('the Steps view walks a file with errors, marking the token of each step of the trace', async () => {
  const text = 'if (1 return 2\nretrun 3\nif (1) if (2) return 3 else return 4\n# x\nif (5) return 6\nreturn 7 else';
  const trace = nativeTrace(text);
  const { tokens } = docs(text);
  assert.ok(trace.some((s) => s.step === 'error') && trace.some((s) => s.step === 'skip') && trace.some((s) => s.step === 'else'));
  try {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.evaluate((text) => window.playground.load(text), text);
    await page.click('#steps-toggle');
    assert.equal(await page.isVisible('#steps-view'), true);
    assert.equal(await page.isVisible('#tokens'), false);
    await page.keyboard.press('Home');
    for (let k = 0; k < trace.length; k++) {
      const step = trace[k];
      const shown = await stepShown();
      const what = `step ${k}: ${JSON.stringify(step)}`;
      assert.equal(shown.at, k, what);
      if (step.step === 'leave') {
        assert.deepEqual([shown.token, shown.caret], [[], [step.offset]], what);
        const within = tokens.filter((t) => t.type !== 'TOKEN_EOF' && t.offset >= step.start.offset && t.offset + t.str.length <= step.offset);
        assert.deepEqual(shown.lit, within.map((t) => t.offset), what);
      } else if (step.token === 'TOKEN_EOF') {
        assert.deepEqual([shown.token, shown.caret], [[], [step.offset]], what);
      } else {
        assert.deepEqual([shown.token, shown.caret], [[step.offset], []], what);
      }
      assert.equal(shown.path, step.step === 'enter' ? step.depth + 1 : step.depth, what);
      if (step.step === 'error') assert.ok(shown.said.includes(step.message) && shown.broken >= 0, what);
      if (step.step === 'else') assert.match(shown.said, new RegExp(`belongs to the 'if' at ${step.if.line}:${step.if.column}`), what);
      if (step.step === 'resume') assert.ok(shown.said.includes(`by the ${step.rule} rule`), what);
      if (step.step === 'skip') assert.match(shown.said, step.comment ? /Skips a comment/ : /^Skips '/, what);
      await page.keyboard.press('ArrowRight');
    }
    // The walk stops at the last step; the buttons and the slider move too.
    assert.equal((await stepShown()).at, trace.length - 1);
    await page.click('#steps-first');
    assert.equal((await stepShown()).at, 0);
    await page.click('#steps-next');
    await page.click('#steps-next');
    await page.click('#steps-previous');
    assert.equal((await stepShown()).at, 1);
    await page.click('#steps-last');
    assert.equal((await stepShown()).at, trace.length - 1);
    await page.locator('#steps-slider').fill('5');
    assert.equal((await stepShown()).at, 5);
    // An error step shows the statements it breaks as broken.
    const error = trace.findIndex((s) => s.step === 'error');
    await page.locator('#steps-slider').fill(String(error));
    assert.ok((await stepShown()).broken > 0);
    // Play moves on by itself until paused.
    await page.click('#steps-first');
    await page.click('#steps-play');
    await page.waitForFunction(() => +document.getElementById('steps-view').dataset.step >= 2);
    await page.click('#steps-play');
    const paused = (await stepShown()).at;
    await page.waitForTimeout(800);
    assert.equal((await stepShown()).at, paused);
    await page.click('#steps-toggle');
    assert.deepEqual([(await stepShown()).token, await page.isVisible('#tokens')], [[], true]);
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

// The tree as a picture: what its nodes stand for, as [kind, start, end]
// in the order of their starts.
function pictureNodes() {
  return page.$$eval('#picture .node[data-start]', (es) => es.map((e) => [e.dataset.kind, +e.dataset.start, +e.dataset.end,
    e.classList.contains('error') ? 'error' : e.classList.contains('token') ? 'token' : 'statement'])
    .sort((a, b) => a[1] - b[1] || b[2] - a[2]));
}

// Every statement of the document, nested ones too, as [type, start, end].
function statementSpans(statements) {
  const out = [];
  const walk = (s) => {
    if (!s) return;
    out.push([s.type, s.offset, s.end.offset]);
    walk(s.statement_if);
    walk(s.statement_else);
  };
  statements.forEach(walk);
  return out;
}

// The tree pane shown as the picture, at its first share of the width (the
// splitters' test leaves it narrow), the view at its start.
async function showPicture() {
  await page.evaluate(() => { document.querySelector('main').style.gridTemplateColumns = ''; });
  if (await page.getAttribute('#tree-as-picture', 'aria-pressed') !== 'true') await page.click('#tree-as-picture');
  await page.waitForSelector('#picture:not([hidden])');
  await page.click('#picture-reset');
}

// A node of the picture whose box is wholly in view, below the toolbar.
async function nodeInView(selector, nth = 0) {
  const index = await page.evaluate(([selector, nth]) => {
    const view = document.getElementById('picture').getBoundingClientRect();
    const tools = document.querySelector('.picture-tools').getBoundingClientRect();
    const all = [...document.querySelectorAll(selector)];
    const inside = all.filter((e) => {
      const box = e.getBoundingClientRect();
      return box.top >= tools.bottom && box.bottom <= view.bottom && box.left >= view.left && box.right <= view.right;
    });
    return all.indexOf(inside[nth]);
  }, [selector, nth]);
  assert.ok(index >= 0, `no ${selector} in view`);
  return page.locator(selector).nth(index);
}

// A source whose errors skip tokens, before and after a character of two
// bytes, so that byte offsets and the editor's indices differ.
const pictured = 'return 0 // \u00e9\nif (1 return 2\nretrun 3 4\nif (5) if (6) return 7 else return 8\n;\nif (9) return 10 else';

test('the picture has one node per statement and one per error, over the tokens no statement holds', async () => {
  try {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.evaluate((text) => window.playground.load(text), pictured);
    await showPicture();
    // Zoomed out, so that every diagram is in view.
    for (let i = 0; i < 3; i++) await page.click('#picture-zoom-out');
    const { tokens, parse } = docs(pictured);
    const shown = await pictureNodes();
    const statements = shown.filter((n) => n[3] === 'statement').map((n) => n.slice(0, 3));
    const expected = statementSpans(parse.statements).sort((a, b) => a[1] - b[1] || b[2] - a[2]);
    assert.deepEqual(statements, expected);
    const errors = await page.$$eval('#picture .node.error', (es) => es.map((e) => +e.dataset.error));
    assert.deepEqual(errors, parse.errors.map((e, k) => k));
    // The skipped tokens: every token but the end that lies in no statement.
    const held = (t) => parse.statements.some((s) => t.offset >= s.offset && t.offset < s.end.offset);
    const orphans = tokens.filter((t) => t.type !== 'TOKEN_EOF' && !held(t)).map((t) => [t.type, t.offset]);
    assert.deepEqual(shown.filter((n) => n[3] === 'token').map((n) => [n[0], n[1]]), orphans);
    // The broken if before the stray ';' stands under its own error, not
    // under the ';''s.
    const under = (k) => shown.filter((n) => n[3] === 'token' && n[1] >= errorStart(k) && n[1] < errorEnd(k)).map((n) => n[0]);
    const spans = await page.$$eval('#picture .node.error', (es) => es.map((e) => [+e.dataset.start, +e.dataset.end]));
    const errorStart = (k) => spans[k][0];
    const errorEnd = (k) => spans[k][1];
    assert.deepEqual(under(3), ['TOKEN_SEMICOLON']);
    assert.deepEqual(under(4), ['TOKEN_IF', 'TOKEN_LPAREN', 'TOKEN_CONSTANT', 'TOKEN_RPAREN', 'TOKEN_RETURN', 'TOKEN_CONSTANT',
      'TOKEN_ELSE']);
    assert.deepEqual(under(1), ['TOKEN_IF', 'TOKEN_LPAREN', 'TOKEN_CONSTANT']);
    // Each statement names its kind and constant; the edges of an if are
    // labelled then and else.
    const words = await page.$$eval('#picture .node.statement text', (es) => es.map((e) => e.textContent));
    assert.deepEqual(words, ['return 0', 'return 2', 'if 5', 'if 6', 'return 7', 'return 8']);
    const labels = await page.$$eval('#picture .edge-label', (es) => es.map((e) => e.textContent));
    assert.deepEqual([labels.filter((l) => l === 'then').length, labels.filter((l) => l === 'else').length], [2, 1]);
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

test('the picture is linked to the source both ways', async () => {
  try {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.evaluate((text) => window.playground.load(text), pictured);
    await showPicture();
    const text = pictured;
    const bytes = Buffer.from(text, 'utf8');
    const index = (b) => bytes.subarray(0, b).toString('utf8').length;
    const { parse } = docs(text);
    // Clicking a node selects its bytes in the source: a statement, then an
    // error over its tokens.
    for (const selector of ['#picture .node[data-kind="STATEMENT_IF_ELSE"]', '#picture .node.error']) {
      const node = await nodeInView(selector, 1);
      const [start, end] = await node.evaluate((e) => [+e.dataset.start, +e.dataset.end]);
      await node.click();
      assert.deepEqual(await page.evaluate(() => {
        const source = document.getElementById('source');
        return [document.activeElement.id, source.selectionStart, source.selectionEnd];
      }), ['source', index(start), index(end)], selector);
      // The node's bytes are lit in the source, and the node in the picture.
      const lit = await page.$$eval('#highlight [data-token].hl', (es) => es.map((e) => +e.dataset.offset));
      assert.ok(lit.length > 0 && lit.every((o) => o >= start && o < end), selector);
      assert.equal(await node.evaluate((e) => e.classList.contains('hl')), true, selector);
    }
    // The caret in the source lights its innermost statement's node.
    const inner = parse.statements[2].statement_if;  // if (6) ... in if (5)
    await page.evaluate((at) => {
      const source = document.getElementById('source');
      source.focus();
      source.setSelectionRange(at, at);
    }, index(inner.offset + 1));
    await page.waitForFunction(() => document.querySelectorAll('#picture .node.active').length === 1);
    assert.deepEqual(await page.$eval('#picture .node.active', (e) => [+e.dataset.start, +e.dataset.end]),
      [inner.offset, inner.end.offset]);
    // Hovering a token in the source lights the node of its statement;
    // hovering a node lights its bytes.
    const eight = page.locator('#highlight [data-token="TOKEN_CONSTANT"]', { hasText: /^8$/ });
    const box = await eight.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForSelector('#picture .node.hl');
    const lit = await page.$$eval('#picture .node.hl', (es) => es.map((e) => e.textContent.replace(/^.*?(?=return|if)/, '')));
    assert.deepEqual(lit, ['return 8']);
    const node = await nodeInView('#picture .node[data-kind="STATEMENT_RETURN"]');
    await node.hover();
    const [start, end] = await node.evaluate((e) => [+e.dataset.start, +e.dataset.end]);
    await page.screenshot({ path: path.join(path.dirname(process.env.MINICC_SCREENSHOT ?? path.join(webDir, 'x')),
      'playground-picture.png') });
    const litSource = await page.$$eval('#highlight [data-token].hl', (es) => es.map((e) => +e.dataset.offset));
    assert.deepEqual(litSource, docs(text).tokens.filter((t) => t.offset >= start && t.offset + t.str.length <= end)
      .map((t) => t.offset));
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

// Only the diagrams in view are drawn; the wheel pans and, with Ctrl, zooms;
// a node far down still selects its bytes in the windowed editor, and the
// caret there brings its node into view.
test('the picture of 10,000 statements draws what is in view, pans and zooms', async () => {
  const lines = Array.from({ length: 10000 }, (_, k) => (k % 2 ? `return ${k}` : `if (${k}) return ${k} else return 0`));
  const text = lines.join('\n') + '\n';
  try {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.evaluate((text) => window.playground.load(text), text);
    await showPicture();
    const drawn = () => page.$$eval('#picture .node.statement', (es) => es.map((e) => +e.dataset.start));
    const first = await drawn();
    assert.ok(first.length > 5 && first.length < 200, `${first.length} nodes drawn`);
    assert.equal(Math.min(...first), 0);
    const box = await page.locator('#picture').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, 2000);
    await page.waitForFunction(() => Math.min(...[...document.querySelectorAll('#picture .node.statement')]
      .map((e) => +e.dataset.start)) > 1000);
    const scale = () => page.$eval('#picture-svg > g', (g) => +/scale\(([\d.]+)\)/.exec(g.getAttribute('transform'))[1]);
    assert.equal(await scale(), 1);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 300);
    await page.keyboard.up('Control');
    await page.waitForFunction(() => /scale\(0\./.test(document.querySelector('#picture-svg > g').getAttribute('transform')));
    assert.ok((await drawn()).length < 400);
    // The keys of the focused picture: + zooms in, 0 goes back to the start.
    await page.focus('#picture');
    await page.keyboard.press('0');
    await page.keyboard.press('+');
    await page.waitForFunction(() => /scale\(1\.25\)/.test(document.querySelector('#picture-svg > g').getAttribute('transform')));
    await page.keyboard.press('0');
    await page.waitForFunction(() => Math.min(...[...document.querySelectorAll('#picture .node.statement')]
      .map((e) => +e.dataset.start)) === 0);
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, 2000);
    await page.waitForFunction(() => Math.min(...[...document.querySelectorAll('#picture .node.statement')]
      .map((e) => +e.dataset.start)) > 1000);
    // A node far down selects its bytes, though the textarea holds only a
    // window of the lines.
    const node = await nodeInView('#picture .node.statement');
    const [start, end] = await node.evaluate((e) => [+e.dataset.start, +e.dataset.end]);
    await node.click();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'source');
    assert.equal(await page.evaluate(() => window.playground.window.more), true);
    const selected = await page.evaluate(() => {
      const s = document.getElementById('source');
      return s.value.slice(s.selectionStart, s.selectionEnd);
    });
    assert.equal(selected, text.slice(start, end));
    // The caret at the end brings the last statement's node into view.
    await page.keyboard.press('Control+End');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction((at) => [...document.querySelectorAll('#picture .node.active')].some((e) => +e.dataset.start === at),
      text.length - lines[9999].length - 1);
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

// What the picture draws now: each node's kind, bytes and place, each
// edge's path and label, and the size of the drawing against its pane's.
function pictureDrawn(p) {
  return p.evaluate(() => {
    const svg = document.getElementById('picture-svg');
    const pane = document.getElementById('picture');
    return {
      nodes: [...svg.querySelectorAll('.node')].map((e) => [e.dataset.kind, e.dataset.start, e.dataset.end,
        e.getAttribute('transform'), e.textContent]),
      edges: [...svg.querySelectorAll('.edge, .edge-label')].map((e) => e.getAttribute('d') || e.textContent),
      size: [svg.getBoundingClientRect().width, svg.getBoundingClientRect().height],
      pane: [pane.clientWidth, pane.clientHeight],
    };
  });
}

// The picture keeps the layout of each diagram's shape from edit to edit,
// and its drawing is sized in pixels from its pane: after edits that change
// constants, shapes and errors, it must draw what a page that never saw the
// edits draws of the same text, and follow its pane's size.
test('the picture after edits is the picture of the text drawn afresh, and fills its pane', async () => {
  const fresh = await browser.context.newPage();
  try {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.evaluate((text) => window.playground.load(text), pictured);
    await showPicture();
    // [what to find, what it becomes] in turn, each typed as a user would.
    const edits = [
      ['return 2', 'return 27'],  // a constant
      ['return 7 else return 8', 'return 7 else if (9) return 8 else return 1'],  // a shape
      ['if (1 return', 'if (1) return'],  // an error mended
      ['return 27', 'return 27 else'],  // and one made
      ['\n;\n', '\n\n'],  // a line's tokens removed
    ];
    for (const [from, to] of edits) {
      const at = await page.evaluate(() => window.playground.source);
      const start = at.indexOf(from);
      assert.ok(start >= 0, from);
      await page.evaluate(([start, end]) => {
        const source = document.getElementById('source');
        source.focus();
        source.setSelectionRange(start, end);
      }, [start, start + from.length]);
      await page.keyboard.press('Backspace');
      await page.keyboard.type(to);
      await page.waitForFunction(() => window.playground.text === window.playground.source);
    }
    const text = await page.evaluate(() => window.playground.text);
    assert.equal(text, edits.reduce((t, [from, to]) => t.replace(from, to), pictured));
    // Nothing chosen or hovered, so that only the layout is compared.
    await page.evaluate(() => document.getElementById('source').blur());
    await page.mouse.move(0, 0);
    await page.click('#picture-reset');
    const edited = await pictureDrawn(page);

    await fresh.setViewportSize({ width: 1024, height: 768 });
    await fresh.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
    await fresh.waitForSelector('body[data-ready]');
    await fresh.evaluate((text) => window.playground.load(text), text);
    await fresh.click('#tree-as-picture');
    await fresh.waitForSelector('#picture .node');
    const drawn = await pictureDrawn(fresh);
    assert.ok(drawn.nodes.length > 10);
    assert.deepEqual(edited, drawn);
    assert.deepEqual(edited.size, edited.pane);

    // A smaller window, and a wider pane: the drawing follows.
    await page.setViewportSize({ width: 900, height: 600 });
    await page.waitForFunction(() => {
      const svg = document.getElementById('picture-svg').getBoundingClientRect();
      const pane = document.getElementById('picture');
      return svg.width === pane.clientWidth && svg.height === pane.clientHeight;
    });
    await page.evaluate(() => {
      document.querySelector('main').style.gridTemplateColumns = 'minmax(0, 1fr) auto minmax(0, 1fr) auto minmax(0, 2fr)';
    });
    await page.waitForFunction(() => {
      const svg = document.getElementById('picture-svg').getBoundingClientRect();
      return svg.width === document.getElementById('picture').clientWidth;
    });
    assert.deepEqual(pageErrors, []);
  } finally {
    await fresh.close();
    await page.evaluate(() => { document.querySelector('main').style.gridTemplateColumns = ''; });
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

// The text's width grows and shrinks in steps, as a width that changes
// lays out every line of the textarea again: typing at the end of the
// widest line changes it at most once in a step, and the longest line is
// never cut.
test('typing at the end of the widest line keeps the width of the text, which is never cut', async () => {
  await page.evaluate((text) => window.playground.load(text), 'return 1\nreturn 1' + '2'.repeat(40) + '\n');
  const end = 'return 1\nreturn 1'.length + 40;
  await page.evaluate((end) => {
    const source = document.getElementById('source');
    source.focus();
    source.setSelectionRange(end, end);
  }, end);
  const widths = [];
  for (let k = 0; k < 16; k++) {
    await page.keyboard.type('3');
    await page.waitForFunction((n) => window.playground.text.length === n, 'return 1\nreturn 1'.length + 41 + k + 1);
    widths.push(await page.evaluate(() => {
      const line = document.querySelector('#highlight > div:nth-child(2)').getBoundingClientRect();
      const source = document.getElementById('source').getBoundingClientRect();
      return [document.getElementById('sizer').style.width, source.right >= line.right];
    }));
  }
  assert.ok(widths.every(([, covers]) => covers));
  assert.ok(new Set(widths.map(([w]) => w)).size <= 2, JSON.stringify(widths));
});

// The panes keep the element of each part (a line, a row, a diagram) that
// a render leaves as it was, its places set anew: after each draw, the
// container holds the parts asked for, in order, and the parts that did not
// change are the elements they were.
test('a pane redrawn keeps the elements of the parts that stay, whatever changed around them', async () => {
  const part = (k, offset) => '<span data-offset="' + offset + '">line ' + k + '</span> <b data-start="' + (offset + 1) +
    '" data-end="' + (offset + 2) + '">x</b>';
  const lines = (ks, shift = 0) => ks.map((k) => part(k, k * 10 + shift));
  const range = (a, b) => Array.from({ length: b - a }, (_, i) => a + i);
  const base = range(0, 40);
  // [what, the parts after, the parts of base that must be kept]
  const cases = [
    ['the same parts', lines(base), base],
    ['every place moved', lines(base, 3), base],
    ['three parts put in', lines([...range(0, 20), 100, 101, 102, ...range(20, 40)], 1), base],
    ['three parts taken out', lines([...range(0, 10), ...range(13, 40)]), [...range(0, 10), ...range(13, 40)]],
    ['a run of changed parts longer than the look ahead', [...lines(range(0, 10)), ...lines(range(110, 130)),
      ...lines(range(30, 40), -1)], [...range(0, 10), ...range(30, 40)]],
    ['a few lines scrolled away and others come', lines(range(5, 45)), range(5, 40)],
    ['all new', lines(range(200, 240)), []],
    ['none', [], []],
  ];
  const results = await page.evaluate(([base, cases]) => {
    const box = document.createElement('div');
    document.body.append(box);
    const parts = createKeptParts(box, () => document.createElement('p'));
    const out = cases.map(([, after, kept]) => {
      parts.draw(base);
      const before = [...box.children];
      parts.draw(after);
      const now = [...box.children];
      return {
        html: box.innerHTML === after.map((h) => '<p>' + h + '</p>').join(''),
        kept: kept.filter((k) => !now.includes(before[k])),
        made: now.filter((e) => !before.includes(e)).length,
      };
    });
    box.remove();
    return out;
  }, [lines(base), cases]);
  cases.forEach(([what, after, kept], k) => {
    assert.deepEqual(results[k], { html: true, kept: [], made: after.length - kept.length }, what);
  });
});

// Typing drops the hover; the browser's move of a pointer that stays where
// it is, after the key, brings nothing back, and a move of the pointer does.
test('typing under a still pointer drops the hover, and a move of the pointer hovers again', async () => {
  await page.evaluate((text) => window.playground.load(text), 'return 1\nreturn 22\n');
  const token = page.locator('#highlight [data-token="TOKEN_CONSTANT"][data-offset="16"]');
  const box = await token.boundingBox();
  await page.mouse.click(box.x + box.width - 1, box.y + box.height / 2);
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.waitForSelector('#highlight [data-offset="16"].hl');
  await page.keyboard.type('3');
  await page.waitForFunction(() => window.playground.text === 'return 1\nreturn 223\n');
  // Two frames for the browser's own move.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.evaluate(() => window.playground.hover), null);
  await page.mouse.move(box.x + 3, box.y + box.height / 2);
  await page.waitForFunction(() => JSON.stringify(window.playground.hover) === '{"start":16,"end":19}');
  assert.deepEqual(pageErrors, []);
});

test('Export SVG saves every diagram as an SVG file', async () => {
  await page.evaluate((text) => window.playground.load(text), pictured);
  await showPicture();
  const { parse } = docs(pictured);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#picture-export')]);
  assert.equal(download.suggestedFilename(), 'minicc-tree.svg');
  const svg = fs.readFileSync(await download.path(), 'utf8');
  assert.match(svg, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  // Well-formed, with its own look, every node and none of the page's highlights.
  const read = await page.evaluate((svg) => {
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    return {
      broken: doc.querySelector('parsererror') !== null,
      style: doc.querySelector('style') !== null,
      statements: doc.querySelectorAll('.node.statement').length,
      errors: doc.querySelectorAll('.node.error').length,
      lit: doc.querySelectorAll('.node.hl, .node.active').length,
    };
  }, svg);
  assert.deepEqual(read, { broken: false, style: true, statements: statementSpans(parse.statements).length,
    errors: parse.errors.length, lit: 0 });
  // An empty source: no node, a word in their place, and an empty file.
  await page.evaluate(() => window.playground.load(''));
  assert.deepEqual([await page.isVisible('#picture-empty'), await page.$$eval('#picture .node', (es) => es.length)], [true, 0]);
  const [none] = await Promise.all([page.waitForEvent('download'), page.click('#picture-export')]);
  const blank = fs.readFileSync(await none.path(), 'utf8');
  assert.match(blank, /<svg xmlns=/);
  assert.doesNotMatch(blank, /class="node/);
  await page.click('#tree-as-rows');
  assert.equal(await page.isVisible('#tree'), true);
});

// The page makes the model of an edit from the model before it, reading
// again only the statements around the change; it must be the model of the
// whole text, whatever the change does to the reading. Each model made so
// is compared, field by field, with one made of the whole text. The
// readings' reaches may be larger than a whole reading's (a reach only grows
// until the reading is read again, as in an edited document), which is
// sound: they are left out.
const sameModels = (edits) => page.evaluate((edits) => {
  const FIELDS = ['size', 'lines', 'typeNames', 'tokenCount', 'invalid', 'tokenType', 'tokenOffset', 'tokenEnd',
    'tokenLine', 'tokenColumn', 'tokenStart', 'tokenStop', 'rowCount', 'rowDepth', 'rowKind', 'rowRole', 'rowType',
    'rowStart', 'rowEnd', 'rowToken', 'topRows', 'statementStart', 'errors', 'errorOffset', 'readings', 'bytes',
    'floor', 'ceil', 'toByte'];
  const plain = (v) => JSON.stringify(ArrayBuffer.isView(v) ? [...v] : v);
  const fields = (m) => Object.assign({}, m, m.maps, { readings: m.entries.filter((x, i) => i % 3 !== 1) });
  return edits.map(([before, after]) => {
    const edited = window.playground.analyseEdit(before, after);
    if (!edited) return { readAround: false, differ: [] };
    const whole = window.playground.analyse(after);
    whole.bytes = new TextEncoder().encode(after);
    const [e, w] = [fields(edited), fields(whole)];
    return { readAround: true, differ: FIELDS.filter((f) => plain(e[f]) !== plain(w[f])) };
  });
}, edits);

test('the model of an edit, read again around the change only, is that of the whole text', async () => {
  await page.evaluate((text) => window.playground.load(text), 'return 0\n');
  const valid = 'return 0\nif (1) return 2\nif (1) return 2 else return 3\nif (1) if (2) return 3 else return 4\n' +
    'if (1) return 2 else if (3) return 4 else return 5\nreturn 9\n';
  const broken = valid.replace('if (1) return 2 else return 3', 'if (1) retu7rn 2 else return 3');
  const brokenIf = 'if (1) if (2) retrn\nreturn 1\nreturn 2\nreturn 3\nelse return 4\nelse return 5\nelse return 6\n';
  const many = valid + 'if (1) return 2\nreturn 3\n'.repeat(40);
  const nested = 'return 1\n' + 'if (1) '.repeat(1001) + 'return 2\nreturn 3\nreturn 4\nreturn 5\n';
  // [what, before, after, whether only the statements around are read]
  const cases = [
    ['a key that breaks a keyword', valid, broken, true],
    ['the key taken back', broken, valid, true],
    ['a statement typed at the end', valid, valid + 'return 1', true],
    ['a statement typed at the start', valid, 'return 7 ' + valid, true],
    ['an else put after an if, which takes it', valid, valid.replace('return 9', 'else return 9'), true],
    ['two lines joined', valid, valid.replace('return 2\nif', 'return 2 if'), true],
    ['a line end in a constant', valid, valid.replace('return 4\n', 'return 4\r\n5\n'), true],
    ['an invalid character typed', valid, valid.replace('return 9', 'return 9$'), true],
    ['and taken back', valid.replace('return 9', 'return $9'), valid, true],
    ['a line comment that runs past the statements read', valid, valid.replace('if (1) if', '// if (1) if'), undefined],
    ['an edit after the nesting limit', nested, nested.replace('return 4', 'return 44'), true],
    // The ifs a broken statement leaves open take later elses where a
    // statement starts: the reading after an edit goes on until its state is
    // the old one.
    ['an edit after a broken if', brokenIf, brokenIf.replace('return 3', 'return 33'), true],
    ['a key typed into the broken statement', brokenIf, brokenIf.replace('retrn', 'retun'), true],
    ['the broken if mended, so the else is no longer stray', brokenIf, brokenIf.replace('retrn', 'return 0'), true],
    ['and broken again', brokenIf.replace('retrn', 'return 0'), brokenIf, true],
    ['a stray else deleted', brokenIf, brokenIf.replace('else return 4', 'return 4'), true],
    ['a stray else typed', brokenIf, brokenIf.replace('return 2\n', 'return 2\nelse '), true],
    ['a key that breaks an if inside the then-branch of one', valid, valid.replace('if (2) return 3', 'if (2) retrn 3'), true],
    ['an if broken before a good if that its else would take', 'if (1) return 2\nelse return 3\n',
      'if (1) (\nif (0) return 2\nelse return 3\n', true],
    // With no error and no stray else after it, the readings after a
    // broken if stand as they were, with one open if more or fewer.
    ['an if broken where no error and no else follow', many, many.replace('if (1) if (2)', 'if (1) r if (2)'), true],
    ['and mended', many.replace('if (1) if (2)', 'if (1) r if (2)'), many, true],
    ['an identifier typed after an if without else', valid, valid.replace('return 9', 'els return 9'), true],
    // Text that is not all ASCII: the maps between bytes and string indices
    // are spliced too.
    ['a character of two bytes typed at the end', valid, valid + '\u00e9', true],
    ['one typed into a constant', valid, valid.replace('return 4', 'return 4\u00e9'), true],
    ['the text made ASCII again', valid.replace('return 4', 'return 4\u00e9'), valid, true],
    ['an edit after characters of two, three and four bytes', `\u00e9 \u20ac \u{1f600}\n${valid}`,
      `\u00e9 \u20ac \u{1f600}\n${valid.replace('return 9', 'return 99')}`, true],
    ['an astral character replaced by another, which shares its first surrogate', `return 1 \u{1f600}\n${valid}`,
      `return 1 \u{1f601}\n${valid}`, true],
    ['a lone surrogate completed into a pair', `return 1 \ud83d\n${valid}`, `return 1 \ud83d\ude00\n${valid}`, true],
    ['a broken if mended on a line after non-ASCII text', `\u00fc${brokenIf}`,
      `\u00fc${brokenIf.replace('retrn', 'return 0')}`, true],
  ];
  const results = await sameModels(cases.map(([, before, after]) => [before, after]));
  cases.forEach(([what, , , readAround], k) => {
    assert.deepEqual(results[k].differ, [], what);
    if (readAround !== undefined) assert.equal(results[k].readAround, readAround, what);
  });

  // Random edits of random programs with errors anywhere: keys typed and
  // taken back, pieces of statements put in (broken ifs, stray elses,
  // characters of several bytes and lone surrogates among them), runs of
  // bytes deleted.
  const next = rng(20);
  const pieces = ['7', ' ', '\n', '\r\n', '\t', 'x', ';', '(', ')', 'if', 'else', 'return', 'if (1) ', ' else ',
    'return 1\n', '/*', '//', '#', 'else return 2\n', 'if (1) if (2) retrn\n', 'if (3) (', 'els',
    'if (1) return 2 else if (4) ', '\u00e9', '\u{1f600}', '\ud83d', '\ude00', '\u20ac '];
  const edits = [];
  for (let p = 0; p < 60; p++) {
    // Half of them keep the bytes from 0x80 up that the damage put in, as
    // characters of two bytes.
    let text = randomProgram(next, { statements: 12, damage: 3 }).toString('latin1');
    if (p % 2) text = text.replace(/[^\x00-\x7f]/g, '?');
    for (let k = 0; k < 25; k++) {
      const start = next(text.length + 1);
      const end = Math.min(text.length, start + (next(4) ? next(3) : next(30)));
      const after = text.slice(0, start) + (next(3) ? pieces[next(pieces.length)] : '') + text.slice(end);
      edits.push([text, after]);
      text = after;
    }
  }
  const random = await sameModels(edits);
  random.forEach((r, k) => assert.deepEqual(r.differ, [], JSON.stringify(edits[k])));
  assert.ok(random.every((r) => r.readAround));
  assert.deepEqual(pageErrors, []);
});

test('a shorter text loaded into lists scrolled far down shows its rows', async () => {
  await page.evaluate((text) => window.playground.load(text), 'return 1\n'.repeat(3000));
  await page.evaluate(() => {
    for (const id of ['tokens', 'tree']) document.getElementById(id).scrollTop = 1e6;
  });
  await page.waitForTimeout(100);
  await page.evaluate(() => document.getElementById('source').blur());
  await page.evaluate((text) => window.playground.load(text), 'return 1\nreturn 2\n');
  assert.equal(await page.$$eval('#tokens .row', (rows) => rows.length), 5);
  assert.equal(await page.$$eval('#tree .row', (rows) => rows.length), 4);
});

test('the tree is used with the keyboard', async () => {
  await page.evaluate((text) => window.playground.load(text), 'return 0\nif (1) return 2 else return 3\n');
  await page.mouse.move(0, 0);
  await page.focus('#tree');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  // The third row: the if statement; its bytes stay lit.
  assert.equal(await page.getAttribute('#tree', 'aria-activedescendant'), 'tree-2');
  const lit = await page.$$eval('#highlight [data-token].hl', (es) => es.length);
  assert.equal(lit, 9);
  assert.deepEqual(pageErrors, []);
});
