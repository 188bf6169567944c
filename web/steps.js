// The Steps view: the reading of the source one step at a time, as
// `minicc-parse --trace` shows it. Each step marks its token in the source
// (through the page's state.mark), and the view says what the step does, which
// statements are open around it (the path of the recursive descent) and the
// tree of the statement being read as far as it is built.
'use strict';

function createSteps(page) {
  // The words of one step record (struct minicc_step).
  const KIND = 0, DEPTH = 1, TOKEN = 2, OFFSET = 3, LINE = 4, COLUMN = 5, END = 6;
  const OTHER = 7, OTHER_LINE = 8, OTHER_COLUMN = 9, STATEMENT = 10, RULE = 11, ERROR = 12;
  const NAMES = ['enter', 'look', 'take', 'else', 'no-else', 'leave', 'error', 'skip', 'resume', 'limit', 'close-if'];
  const S_ENTER = 0, S_TAKE = 2, S_ELSE = 3, S_LEAVE = 5, S_ERROR = 6, S_SKIP = 7, S_LIMIT = 9;
  const TOKEN_NAMES = ['TOKEN_INVALID', 'TOKEN_EOF', 'TOKEN_IDENTIFIER', 'TOKEN_CONSTANT', 'TOKEN_INT', 'TOKEN_VOID',
    'TOKEN_RETURN', 'TOKEN_IF', 'TOKEN_ELSE', 'TOKEN_LPAREN', 'TOKEN_RPAREN', 'TOKEN_LBRACE', 'TOKEN_RBRACE',
    'TOKEN_SEMICOLON'];
  const T_EOF = 1, T_CONSTANT = 3, T_RETURN = 6, T_IF = 7;
  const RULES = {
    0: ['statement', "the first 'if' or 'return' at or after the error"],
    1: ['line', 'the first token of a later line that may start a statement'],
    2: ['comment', 'the first token after the comment the error stood at'],
    3: ['nesting', "the 'if' one level too deep, read anew"],
    4: ['after', 'just after the statement too large for the tree store'],
    5: ['end', 'the end of the input'],
  };
  const PLAY_MS = 350;

  const $ = (id) => document.getElementById(id);
  const view = $('steps-view');
  const slider = $('steps-slider');
  const counter = $('steps-counter');
  const said = $('steps-said');
  const path = $('steps-path');
  const tree = $('steps-tree');
  const playButton = $('steps-play');

  const steps = { words: null, count: 0, text: null, at: 0, nodes: [], innermost: null, timer: 0 };

  const word = (k, w) => steps.words[k * 13 + w];

  function tokenText(k) {
    const bytes = page.state.model.bytes;
    return new TextDecoder().decode(bytes.subarray(word(k, OFFSET), word(k, END)));
  }
  const where = (k) => word(k, LINE) + ':' + word(k, COLUMN);
  const otherWhere = (k) => word(k, OTHER_LINE) + ':' + word(k, OTHER_COLUMN);
  function tokenWords(k) {
    const type = word(k, TOKEN);
    if (type === T_EOF) return 'the end of the input';
    return "'" + tokenText(k) + "' (" + TOKEN_NAMES[type] + ')';
  }

  // The statements of the reading, each with the steps that enter, leave or
  // break it, and after each step the innermost statement open: enough to
  // show any step's path and tree without reading the steps before it again.
  function index() {
    const nodes = [];
    const innermost = new Int32Array(steps.count);
    let open = [];
    for (let k = 0; k < steps.count; k++) {
      const kind = word(k, KIND);
      const depth = word(k, DEPTH);
      if (kind === S_ENTER) {
        open.length = Math.min(open.length, depth);
        const parent = open.length ? open[open.length - 1] : -1;
        const p = parent >= 0 ? nodes[parent] : null;
        const node = { enter: k, leave: -1, broken: -1, parent, slot: p ? (p.elseStep >= 0 ? 1 : 0) : -1,
          token: word(k, TOKEN), offset: word(k, OFFSET), constant: -1, elseStep: -1, children: [-1, -1], top: -1 };
        nodes.push(node);
        node.top = p ? p.top : nodes.length - 1;
        if (p) p.children[node.slot] = nodes.length - 1;
        open.push(nodes.length - 1);
      } else if (kind === S_LEAVE) {
        const n = open.pop();
        if (n !== undefined) nodes[n].leave = k;
      } else if (kind === S_ERROR || kind === S_LIMIT) {
        for (const n of open) nodes[n].broken = k;
        open = [];
      } else {
        if (kind === S_TAKE && word(k, TOKEN) === T_CONSTANT && open.length) {
          const node = nodes[open[open.length - 1]];
          if (node.constant < 0) node.constant = k;
        }
        if (kind === S_ELSE) {
          const n = open.findLast((i) => nodes[i].offset === word(k, OTHER));
          if (n !== undefined) nodes[n].elseStep = k;
        }
        open.length = Math.min(open.length, depth);
      }
      innermost[k] = open.length ? open[open.length - 1] : -1;
    }
    steps.nodes = nodes;
    steps.innermost = innermost;
  }

  // What step k does, in words.
  function describe(k) {
    const kind = word(k, KIND);
    switch (NAMES[kind]) {
    case 'enter': return 'A statement begins at ' + tokenWords(k) + ', ' + where(k) + '.';
    case 'look': return 'Looks ahead: ' + tokenWords(k) + ' at ' + where(k) + ' is the next token.';
    case 'take': return 'Takes ' + tokenWords(k) + ' at ' + where(k) + '.';
    case 'else': return "The 'else' at " + where(k) + " belongs to the 'if' at " + otherWhere(k) +
      ": the nearest 'if' still open takes it, and its else branch is read next.";
    case 'no-else': return 'The next token, ' + tokenWords(k) + " at " + where(k) + ", is no 'else': the 'if' at " +
      otherWhere(k) + ' ends without an else branch.';
    case 'leave': return 'The ' + ['return', 'if'][word(k, STATEMENT)] + ' statement from ' + otherWhere(k) +
      ' ends at ' + where(k) + '.';
    case 'error': return 'Error at ' + where(k) + ': ' + page.state.model.errors[word(k, ERROR)].message + '.';
    case 'limit': return 'Limit at ' + where(k) + ': ' + page.state.model.errors[word(k, ERROR)].message + '.';
    case 'skip': return 'Skips ' + (isComment(k) ? 'a comment' : tokenWords(k)) + ' at ' + where(k) + ', after the error.';
    case 'resume': {
      const [name, words] = RULES[word(k, RULE)];
      return 'Resumes at ' + tokenWords(k) + ', ' + where(k) + ': by the ' + name + ' rule, ' + words + '.';
    }
    case 'close-if': return "The 'else' at " + where(k) + " stands where a statement starts: it closes an 'if' the error left open.";
    default: return NAMES[kind];
    }
  }

  function isComment(k) {
    const b = page.state.model.bytes;
    const o = word(k, OFFSET);
    return word(k, KIND) === S_SKIP && word(k, TOKEN) === 0 &&
      (b[o] === 0x23 || (b[o] === 0x2f && (b[o + 1] === 0x2f || b[o + 1] === 0x2a)));
  }

  const nodeName = (n) => ({ [T_IF]: 'if', [T_RETURN]: 'return' })[n.token] || 'statement';
  function nodePlace(n) {
    const k = n.enter;
    return where(k);
  }

  // The open statements around step k, outermost first.
  function showPath(k) {
    const chain = [];
    for (let n = steps.innermost[k]; n >= 0; n = steps.nodes[n].parent) chain.unshift(n);
    if (!chain.length) {
      path.innerHTML = '<li class="none">no statement open</li>';
      return;
    }
    path.innerHTML = chain.map((i) => {
      const n = steps.nodes[i];
      const role = n.slot < 0 ? '' : ['statement_if', 'statement_else'][n.slot] + ': ';
      return '<li data-path-offset="' + n.offset + '">' + role + nodeName(n) + ' at ' + nodePlace(n) + '</li>';
    }).join('');
  }

  // The statement being read at step k (or the last one begun), as far as
  // the steps up to k have built it.
  function showTree(k) {
    let top = -1;
    const inner = steps.innermost[k];
    if (inner >= 0) top = steps.nodes[inner].top;
    else for (let i = steps.nodes.length - 1; i >= 0; i--) if (steps.nodes[i].enter <= k) { top = steps.nodes[i].top; break; }
    if (top < 0) {
      tree.innerHTML = '<li class="none">no statement yet</li>';
      return;
    }
    const item = (i, role) => {
      const n = steps.nodes[i];
      if (i < 0 || n.enter > k) return '<li class="none">' + role + '…</li>';
      let status = n.broken >= 0 && n.broken <= k ? ' broken' : n.leave >= 0 && n.leave <= k ? '' : ' open';
      const constant = n.constant >= 0 && n.constant <= k ? ' (' + escapeHtml(tokenText(n.constant)) + ')' : '';
      let html = '<li class="step-node' + status + '" data-node-offset="' + n.offset + '">' + role + nodeName(n) + constant +
        ' <span class="place">' + nodePlace(n) + '</span>' + (status ? ' <em>' + status.trim() + '</em>' : '');
      if (n.token === T_IF) {
        html += '<ul>' + item(n.children[0], 'then: ');
        if (n.elseStep >= 0 && n.elseStep <= k) html += item(n.children[1], 'else: ');
        html += '</ul>';
      }
      return html + '</li>';
    };
    tree.innerHTML = item(top, '');
  }

  function show(k) {
    stopAtEnd();
    if (!steps.count) {
      counter.textContent = 'no steps';
      said.textContent = '';
      page.update({ mark: null });
      return;
    }
    k = Math.max(0, Math.min(steps.count - 1, k));
    steps.at = k;
    slider.max = String(steps.count - 1);
    slider.value = String(k);
    counter.textContent = 'Step ' + (k + 1) + ' of ' + steps.count;
    view.dataset.step = String(k);
    view.dataset.kind = NAMES[word(k, KIND)];
    said.textContent = describe(k);
    said.className = 'steps-said kind-' + NAMES[word(k, KIND)];
    showPath(k);
    showTree(k);
    const kind = word(k, KIND);
    const offset = word(k, OFFSET);
    page.revealSource(offset);
    page.update({ mark: kind === S_LEAVE ? { offset, start: word(k, OTHER), leave: true } :
      { offset, end: word(k, END), eof: word(k, TOKEN) === T_EOF } });
  }

  function stopAtEnd() {
    if (steps.timer && steps.at >= steps.count - 1) pause();
  }

  function play() {
    if (steps.timer || !steps.count) return;
    if (steps.at >= steps.count - 1) show(0);
    playButton.textContent = 'Pause';
    playButton.setAttribute('aria-pressed', 'true');
    steps.timer = setInterval(() => show(steps.at + 1), PLAY_MS);
  }

  function pause() {
    clearInterval(steps.timer);
    steps.timer = 0;
    playButton.textContent = 'Play';
    playButton.setAttribute('aria-pressed', 'false');
  }

  // The steps of the text the model holds, read again only when it changed.
  function load() {
    const m = page.state.model;
    if (!m || !page.state.minicc) return;
    if (steps.text !== m.text) {
      steps.words = page.state.minicc.steps(m.bytes);
      steps.count = steps.words.length / 13;
      steps.text = m.text;
      index();
      steps.at = Math.min(steps.at, Math.max(0, steps.count - 1));
    }
    show(steps.at);
  }

  $('steps-first').addEventListener('click', () => show(0));
  $('steps-previous').addEventListener('click', () => show(steps.at - 1));
  $('steps-next').addEventListener('click', () => show(steps.at + 1));
  $('steps-last').addEventListener('click', () => show(steps.count - 1));
  playButton.addEventListener('click', () => (steps.timer ? pause() : play()));
  slider.addEventListener('input', () => show(+slider.value));
  view.addEventListener('keydown', (e) => {
    if (e.target === slider && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return;
    const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1, PageDown: 10, PageUp: -10 };
    if (e.key in moves) show(steps.at + moves[e.key]);
    else if (e.key === 'Home') show(0);
    else if (e.key === 'End') show(steps.count - 1);
    else if (e.key === ' ' && e.target.tagName !== 'BUTTON') steps.timer ? pause() : play();
    else return;
    e.preventDefault();
  });

  return {
    load,
    // The view closed: the source is no longer marked.
    close() {
      pause();
      page.update({ mark: null });
    },
    get at() { return steps.at; },
    get count() { return steps.count; },
  };
}
