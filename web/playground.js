// The playground page: the source is lexed and parsed by the WebAssembly
// module (minicc.js) as it is edited, in a worker so that typing never waits
// for it; the token listing, the tree and the colours of the source follow.
// The model of the text comes from analysis.js.
'use strict';
(function () {
  const LINE = 20;  // px, the line height of the editor and of every row (--line)
  const MARGIN = 40;  // lines or rows made beyond those in view
  const SHARE_LIMIT = 200000;  // the longest source kept in the address
  const TOKEN_TEXT_SHOWN = 200;  // bytes of a token's text in the panes
  const ERRORS_LISTED = 500;  // errors listed below the editor; all are marked

  const $ = (id) => document.getElementById(id);
  const source = $('source');
  const scroller = $('scroller');
  const sizer = $('sizer');
  const highlight = $('highlight');
  const gutter = $('gutter');
  const status = $('status');
  const errorList = $('errors');
  const caretLine = $('caret');
  const loadingNote = $('loading');
  const encoder = new TextEncoder();

  let minicc = null;
  let model = null;
  // The bytes shown as highlighted, {start, end}, from a hover (which wins)
  // or from the selection in one of the three panes.
  let hover = null;
  let selection = null;
  // The tree row most inside the hovered bytes, for bytes that no row lies
  // within (a keyword, a parenthesis).
  let treeHover = -1;
  let written = null;  // the fragment this page wrote last

  // What the page's other parts (fixes.js, steps.js) see of it and do to it.
  const shared = {
    get model() { return model; },
    get minicc() { return minicc; },
    text: () => fullText(),
    // The step the Steps view shows, marked in the source: {offset, end,
    // eof} for a token, {offset, start, leave} for the end of a statement.
    mark: null,
    render: () => renderAll(),
    reveal: (b) => revealSource(b),
    say: (text) => { status.textContent = text; },
    edit: (changes) => editText(changes),
  };

  // --- Text: escaping --------------------------------------------------------

  function escapeHtml(s) {
    return s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  }

  // A token's text as the --tokens listing writes it: bytes outside
  // 0x20-0x7e as \xHH, and the quote and backslash escaped.
  function quoteToken(str) {
    let s = "'";
    for (let i = 0; i < str.length; i++) {
      const c = str.charCodeAt(i);
      if (c === 0x5c || c === 0x27) s += '\\' + str[i];
      else if (c < 0x20 || c > 0x7e) s += '\\x' + c.toString(16).padStart(2, '0');
      else s += str[i];
    }
    return s + "'";
  }

  // --- The model -------------------------------------------------------------

  const kit = createAnalysis();
  const { lastAtMost, lineStarts, ROLES, ROW_STATEMENT, ROW_EXPRESSION } = kit;
  const STATEMENT_TYPES = ['STATEMENT_RETURN', 'STATEMENT_IF_ELSE'];

  // The analysis with the text and bytes it was made from, and the maps
  // between byte offsets and string indices.
  function finishModel(m, text, bytes) {
    m.text = text;
    m.bytes = bytes;
    // The error reported at each byte offset (one at most: the reading
    // always moves past the token of an error).
    m.errorAt = new Map(m.errors.map((e, k) => [e.offset, k]));
    if (m.maps) {
      const { floor, ceil, toByte } = m.maps;
      m.startIndex = (b) => floor[b];
      m.endIndex = (b) => ceil[b];
      m.indexOf = (i) => toByte[i];
    } else {
      m.startIndex = m.endIndex = m.indexOf = (x) => x;
    }
    return m;
  }

  const typeOf = (m, i) => m.typeNames[m.tokenType[i]];

  // A token's text for the panes, quoted and escaped as the --tokens listing
  // writes it; a long one cut short.
  function tokenShown(m, i) {
    const end = Math.min(m.tokenEnd[i], m.tokenOffset[i] + TOKEN_TEXT_SHOWN);
    let s = '';
    for (let b = m.tokenOffset[i]; b < end; b++) s += String.fromCharCode(m.bytes[b]);
    return escapeHtml(quoteToken(s)) + (end < m.tokenEnd[i] ? '\u2026' : '');
  }

  // The length in characters of tokenShown(m, i) as the panes show it.
  function tokenShownLength(m, i) {
    const end = Math.min(m.tokenEnd[i], m.tokenOffset[i] + TOKEN_TEXT_SHOWN);
    let n = 2 + (end < m.tokenEnd[i] ? 1 : 0);
    for (let b = m.tokenOffset[i]; b < end; b++) {
      const c = m.bytes[b];
      n += c === 0x5c || c === 0x27 ? 2 : c < 0x20 || c > 0x7e ? 4 : 1;
    }
    return n;
  }

  // The index of the token at byte offset b, or -1.
  function tokenAt(m, b) {
    const i = lastAtMost(m.tokenOffset, b);
    return i >= 0 && m.tokenOffset[i] === b ? i : -1;
  }

  // The tree row most inside that holds byte offset b, or -1: rows come in
  // document order, so it is the last of its statement's rows to hold b.
  function rowAt(m, b) {
    const t = lastAtMost(m.statementStart, b);
    if (t < 0) return -1;
    const first = m.topRows[t];
    if (b >= m.rowEnd[first]) return -1;
    const last = t + 1 < m.topRows.length ? m.topRows[t + 1] : m.rowCount;
    let found = first;
    for (let r = first + 1; r < last; r++) if (m.rowStart[r] <= b && b < m.rowEnd[r]) found = r;
    return found;
  }

  // --- The editor's text: all of it, or a window of lines -------------------

  // A textarea lays out all its text again on every edit, which takes most
  // of a second for a 1 MB source. A large source is therefore kept here in
  // three parts, and the textarea holds only the middle one: CHUNK lines
  // around the view, placed at its first line on a sizer as tall as all the
  // lines, so that scrolling and the layer under it work as if all lines
  // were there.
  // The window moves as the view, the caret or a jump nears its edge. The
  // part after it starts with the line end of the window's last line, so that
  // the textarea never shows a line that is not there.
  const CHUNK = 600;  // lines in the textarea of a large source
  const EDGE = 150;  // lines from the window's edge at which it moves
  const parts = { before: '', after: '', linesBefore: 0, linesAfter: 0 };
  // The caret's place in the whole text while the window does not hold it.
  let caretAway = null;

  const fullText = () => parts.before + source.value + parts.after;
  const windowed = () => parts.before !== '' || parts.after !== '';
  const countLines = (s) => {
    let n = 0;
    for (let i = s.indexOf('\n'); i >= 0; i = s.indexOf('\n', i + 1)) n++;
    return n;
  };

  // The selection as indices of the whole text.
  function fullSelection() {
    if (caretAway) return caretAway;
    const at = parts.before.length;
    return { start: at + source.selectionStart, end: at + source.selectionEnd, direction: source.selectionDirection };
  }

  // Puts the lines from about centre - CHUNK / 2 into the textarea; a source
  // of no more than 3 CHUNK lines goes in whole.
  function placeWindow(all, centre) {
    const selected = document.activeElement === source || caretAway ? fullSelection() : null;
    const starts = lineStarts(all);
    let first = 0;
    let last = starts.length;
    if (starts.length > 3 * CHUNK) {
      first = Math.max(0, Math.min(starts.length - CHUNK, Math.round(centre - CHUNK / 2)));
      last = first + CHUNK;
    }
    const from = starts[first];
    const to = last < starts.length ? starts[last] - 1 : all.length;
    parts.before = all.slice(0, from);
    parts.after = all.slice(to);
    parts.linesBefore = first;
    parts.linesAfter = starts.length - last;
    source.value = all.slice(from, to);
    fitTextarea();
    caretAway = null;
    if (selected) selectFull(selected.start, selected.end, selected.direction, false);
  }

  // The textarea as tall and wide as its lines, at the place of its first
  // line; the sizer as tall as all lines. Its own scrolling stays at 0.
  let charWidth = 0;
  function fitTextarea() {
    if (!charWidth) {
      const probe = document.createElement('span');
      probe.textContent = 'x'.repeat(100);
      highlight.append(probe);
      charWidth = probe.getBoundingClientRect().width / 100 || 8.4;
      probe.remove();
    }
    const value = source.value;
    const lines = countLines(value) + 1;
    let widest = 0;
    for (let i = 0; i < value.length;) {
      const nl = value.indexOf('\n', i);
      const end = nl < 0 ? value.length : nl;
      let columns = end - i;
      // A tab reaches the next multiple of 8.
      if (value.lastIndexOf('\t', end) >= i) {
        columns = 0;
        for (let k = i; k < end; k++) columns = value[k] === '\t' ? (columns + 8) & ~7 : columns + 1;
      }
      if (columns > widest) widest = columns;
      i = end + 1;
    }
    source.style.top = parts.linesBefore * LINE + 'px';
    // A short text's textarea still fills the view, so that a click below
    // its last line lands in it.
    source.style.height = Math.max(lines * LINE + 8, windowed() ? 0 : scroller.clientHeight) + 'px';
    const width = Math.ceil((widest + 4) * charWidth) + 16;
    sizer.style.width = width + 'px';
    sizer.style.height = (parts.linesBefore + lines + parts.linesAfter) * LINE + 8 + 'px';
  }

  // The window's first and last lines, and whether there is more before or
  // after it.
  function windowLines() {
    return { first: parts.linesBefore, last: parts.linesBefore + countLines(source.value), more: windowed() };
  }

  // Selects [start, end) of the whole text, moving the window to it first if
  // it lies outside.
  function selectFull(start, end, direction, move = true) {
    const at = parts.before.length;
    if (start < at || end > at + source.value.length) {
      if (!move) {
        caretAway = { start, end, direction };
        return;
      }
      const all = fullText();
      placeWindow(all, countLines(all.slice(0, start)));
    }
    caretAway = null;
    source.setSelectionRange(start - parts.before.length, end - parts.before.length, direction || 'none');
  }

  // Keys that would move the caret or delete across the window's edge move
  // the window first; a key typed while the caret is outside brings it back.
  source.addEventListener('keydown', (e) => {
    if (!windowed()) return;
    if (caretAway) {
      const away = caretAway;
      selectFull(away.start, away.end, away.direction);
      return;
    }
    const w = windowLines();
    const line = parts.linesBefore + countLines(source.value.slice(0, source.selectionStart));
    const page = Math.ceil(scroller.clientHeight / LINE) + 1;
    const reach = { ArrowUp: -1, ArrowDown: 1, PageUp: -page, PageDown: page, Backspace: -1, Delete: 1 }[e.key];
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && (e.key === 'Home' || e.key === 'End')) {
      e.preventDefault();
      const all = fullText();
      const i = e.key === 'Home' ? 0 : all.length;
      placeWindow(all, e.key === 'Home' ? 0 : Infinity);
      const anchor = e.shiftKey ? fullSelection().start : i;
      selectFull(Math.min(anchor, i), Math.max(anchor, i), e.shiftKey && e.key === 'Home' ? 'backward' : 'forward');
      scroller.scrollTop = e.key === 'Home' ? 0 : scroller.scrollHeight;
      return;
    }
    if (reach === undefined) return;
    const target = line + reach;
    if ((target < w.first + 2 && parts.before !== '') || (target > w.last - 2 && parts.after !== '')) {
      placeWindow(fullText(), target);
    }
  });

  // A click puts the caret where it lands, in the window.
  source.addEventListener('mousedown', () => {
    caretAway = null;
  });

  // Scrolling near the window's edge moves it; the caret may be left
  // outside, as when scrolling any textarea away from it.
  function followScroll() {
    if (!windowed()) return;
    const w = windowLines();
    const top = Math.floor(scroller.scrollTop / LINE);
    const bottom = Math.ceil((scroller.scrollTop + scroller.clientHeight) / LINE);
    if ((top < w.first + EDGE && parts.before !== '') || (bottom > w.last - EDGE && parts.after !== '')) {
      const away = document.activeElement === source || caretAway ? fullSelection() : null;
      const all = fullText();
      placeWindow(all, (top + bottom) / 2);
      if (away) selectFull(away.start, away.end, away.direction, false);
    }
  }

  // --- The source: coloured text under the textarea -------------------------

  // Only the lines in view and MARGIN lines either side are made, placed at
  // their first line on the scroller's sizer.
  function renderSource() {
    const m = model;
    if (!m) {
      // Before the first analysis (the module still loading), the text as
      // it stands, uncoloured, so that the page is never blank.
      highlight.innerHTML = escapeHtml(source.value) + '\n';
      highlight.style.top = parts.linesBefore * LINE + 'px';
      return;
    }
    const top = scroller.scrollTop;
    const lines = m.lines.length;
    const first = Math.max(0, Math.floor(top / LINE) - MARGIN);
    const last = Math.min(lines, Math.ceil((top + scroller.clientHeight) / LINE) + MARGIN);
    const from = m.lines[first];
    const to = last < lines ? m.lines[last] : m.text.length;
    // A step that leaves a statement lights the statement's bytes.
    const left = shared.mark && shared.mark.leave ? { start: shared.mark.start, end: shared.mark.offset } : null;
    const range = hover || selection || left;
    const hs = range ? m.startIndex(range.start) : -1;
    const he = range ? m.endIndex(range.end) : -1;
    // The messages of the errors on a line go at its end, past its text;
    // an error at the end of the input is marked there, since no token
    // stands at its place.
    const lenses = [];
    const firstError = Math.max(0, lastAtMost(m.errorOffset, m.indexOf(from)));
    for (let k = firstError; k < m.errors.length; k++) {
      const e = m.errors[k];
      const at = m.startIndex(Math.min(e.offset, m.size));
      if (at > to) break;
      const nl = m.text.indexOf('\n', at);
      const end = nl < 0 ? m.text.length : nl;
      if (end < from) continue;
      const mark = e.offset >= m.size ? '<span class="error-eof" data-error-offset="' + e.offset + '"></span>' : '';
      const message = '<span class="lens-message">' + escapeHtml(e.message) + '</span>';
      const last = lenses[lenses.length - 1];
      if (last && last.at === end) {
        last.marks += mark;
        last.messages.push(message);
      } else {
        lenses.push({ at: end, line: m.lines[lastAtMost(m.lines, at)], marks: mark, messages: [message] });
      }
    }
    for (const l of lenses) {
      l.html = l.marks + '<span class="error-lens-anchor"><span class="error-lens" style="' + lensPlace(m, l.line, l.at) +
        '">' + l.messages.join(' ') + '</span></span>';
    }
    let lens = 0;
    let lensAt = lenses.length ? lenses[0].at : -1;

    let html = '';
    function gap(a, b) {
      while (a < b || (a === b && a === lensAt)) {
        if (a === lensAt) {
          html += lenses[lens++].html;
          lensAt = lens < lenses.length ? lenses[lens].at : -1;
          if (a === b) break;
          continue;
        }
        let end = b;
        if (lensAt > a && lensAt < end) end = lensAt;
        const inside = a >= hs && a < he;
        if (inside) end = Math.min(end, he);
        else if (hs > a && hs < end) end = hs;
        const text = escapeHtml(m.text.slice(a, end));
        html += inside ? '<span class="hl">' + text + '</span>' : text;
        a = end;
      }
    }
    let pos = from;
    // The bytes of a character of several bytes share its start: the first
    // of them is the one drawn.
    let firstToken = Math.max(0, lastAtMost(m.tokenStart, from));
    while (firstToken > 0 && m.tokenStart[firstToken - 1] === m.tokenStart[firstToken]) firstToken--;
    for (let i = firstToken; i < m.tokenCount; i++) {
      const type = typeOf(m, i);
      const offset = m.tokenOffset[i];
      const ts = Math.max(m.tokenStart[i], pos);
      if (type === 'TOKEN_EOF' || ts >= to) break;
      // The later bytes of a character of several bytes are tokens of their
      // own, but the character is one element: the first byte's.
      if (m.tokenStop[i] <= from || ts >= m.tokenStop[i]) continue;
      gap(pos, ts);
      let cls = '';
      if (range && offset >= range.start && m.tokenEnd[i] <= range.end) cls += ' hl';
      // The step shown in the Steps view marks the token it names (a byte of
      // a character marks the character).
      const mark = shared.mark;
      if (mark && !mark.leave && !mark.eof && mark.offset >= offset && mark.offset < m.indexOf(m.tokenStop[i])) {
        cls += ' step-token';
      }
      const error = m.errorAt.get(offset);
      if (error !== undefined) cls += ' error-token';
      html += '<span data-token="' + type + '" data-offset="' + offset + '"' +
        (error !== undefined ? ' data-error-offset="' + offset + '"' : '') +
        (cls ? ' class="' + cls.slice(1) + '"' : '') + '>' + escapeHtml(m.text.slice(ts, m.tokenStop[i])) + '</span>';
      // The end of a statement a step leaves is just after its last token.
      if (mark && mark.leave && m.tokenEnd[i] === mark.offset) html += stepCaret(mark);
      pos = Math.max(pos, m.tokenStop[i]);
    }
    gap(pos, to);
    // No token stands at the end of the input: a caret marks a step there.
    const mark = shared.mark;
    if (mark && mark.eof && to === m.text.length) html += stepCaret(mark);
    // A line end at the window's end keeps the layer as tall as its lines.
    highlight.innerHTML = html + '\n';
    highlight.style.top = first * LINE + 'px';
    const y = first * LINE - top;
    let numbers = '';
    for (let l = first; l < last; l++) numbers += '<div>' + (l + 1) + '</div>';
    gutter.innerHTML = numbers;
    gutter.style.transform = 'translateY(' + y + 'px)';
  }

  // The messages of a line's errors go just past its end, in a box that
  // wraps at the edge of the view rather than run past it; a line that
  // leaves too little room has the box over its end, at the view's right.
  const LENS_ROOM = 28;  // characters a box needs at the least
  function lensPlace(m, lineStart, end) {
    let columns = 0;
    for (let k = lineStart; k < end; k++) columns = m.text.charCodeAt(k) === 9 ? (columns + 8) & ~7 : columns + 1;
    const cw = charWidth || 8.4;
    const x = 8 + columns * cw;  // the line's end in the scroller's content
    const viewLeft = scroller.scrollLeft + 8;
    const viewRight = scroller.scrollLeft + scroller.clientWidth - 8;
    const least = Math.min(viewRight - viewLeft, LENS_ROOM * cw);
    let left = Math.max(x + 2 * cw, viewLeft);
    if (viewRight - left < least) left = Math.max(viewLeft, viewRight - least);
    return 'left:' + (left - x).toFixed(1) + 'px;max-width:' + Math.max(0, viewRight - left).toFixed(1) + 'px';
  }

  const stepCaret = (mark) => '<span class="step-caret" data-step-offset="' + mark.offset + '"></span>';

  // --- The token listing and the tree: rows made only in view ---------------

  function makeList(element, rowRole, describe) {
    const rows = document.createElement('div');
    rows.className = 'rows';
    element.append(rows);
    // width: the widest row's, in px, so that the list scrolls sideways
    // rather than cut a row.
    const list = { element, rows, active: -1, count: 0, describe, width: 0 };

    list.render = function () {
      const top = element.scrollTop;
      const first = Math.max(0, Math.floor(top / LINE) - MARGIN);
      const last = Math.min(list.count, Math.ceil((top + element.clientHeight) / LINE) + MARGIN);
      const range = hover || selection;
      let html = '';
      for (let i = first; i < last; i++) {
        const row = describe(i, range);
        let cls = 'row';
        if (row.hl) cls += ' hl';
        if (i === list.active) cls += ' active';
        html += '<div class="' + cls + '" id="' + element.id + '-' + i + '" role="' + rowRole + '" data-index="' + i +
          '" style="top:' + i * LINE + 'px;padding-left:' + (0.6 + (row.depth || 0) * 1.5) + 'rem"' +
          (i === list.active ? ' aria-selected="true"' : ' aria-selected="false"') + (row.attrs || '') + '>' + row.html + '</div>';
      }
      rows.innerHTML = html;
      rows.style.height = list.count * LINE + 'px';
      rows.style.width = list.width ? list.width + 'px' : '';
      if (list.active >= 0 && list.active < list.count) element.setAttribute('aria-activedescendant', element.id + '-' + list.active);
      else element.removeAttribute('aria-activedescendant');
    };

    list.reveal = function (i) {
      const top = i * LINE;
      if (top < element.scrollTop) element.scrollTop = top;
      else if (top + LINE > element.scrollTop + element.clientHeight) element.scrollTop = top + LINE - element.clientHeight;
    };

    element.addEventListener('scroll', () => requestAnimationFrame(list.render));
    return list;
  }

  const within = (range, start, end) => range && start >= 0 && start >= range.start && end <= range.end;

  const place = (m, i) => m.tokenLine[i] + ':' + m.tokenColumn[i];

  const tokenList = makeList($('tokens'), 'option', (i, range) => {
    const m = model;
    const type = typeOf(m, i);
    return {
      hl: within(range, m.tokenOffset[i], m.tokenEnd[i]) && type !== 'TOKEN_EOF',
      html: '<span class="place">' + place(m, i).padEnd(8) + '</span><span class="type">' + type.padEnd(17) +
        '</span>' + tokenShown(m, i),
    };
  });

  const treeList = makeList($('tree'), 'treeitem', (i, range) => {
    const m = model;
    const role = ROLES[m.rowRole[i]];
    const start = m.rowStart[i];
    const end = m.rowEnd[i];
    const t = m.rowToken[i];
    const at = (k) => ' <span class="place">' + place(m, k) + '</span>';
    let html = role ? '<span class="role">' + role + ': </span>' : '';
    let attrs = ' aria-level="' + (m.rowDepth[i] + 1) + '"';
    if (m.rowKind[i] === ROW_STATEMENT) {
      const type = STATEMENT_TYPES[m.rowType[i]];
      html += '<span class="type">' + type + '</span>' + at(t);
      attrs += ' data-node="' + type + '" data-start="' + start + '" data-end="' + end + '"';
    } else if (m.rowKind[i] === ROW_EXPRESSION) {
      html += typeOf(m, t) + ' ' + tokenShown(m, t) + at(t);
    } else {
      html += '<span class="none">null</span>';
    }
    return { depth: m.rowDepth[i], hl: within(range, start, end) || i === treeHover, html, attrs };
  });

  // The widths of the lists' rows: every row is one line of monospaced
  // characters after its indent, so the widest comes from the model without
  // laying a row out. The sizes are measured once, in CSS pixels, which stay
  // the same at every zoom.
  let listChar = 0;
  let listRem = 0;
  function listMeasures() {
    if (!listChar) {
      const probe = document.createElement('span');
      probe.className = 'row';
      probe.style.position = 'static';
      probe.textContent = 'x'.repeat(100);
      $('tokens').append(probe);
      listChar = probe.getBoundingClientRect().width / 100 || 8;
      probe.remove();
      listRem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    }
    return { ch: listChar, rem: listRem };
  }

  // A row's width: its indent (0.6rem, and 1.5rem a level), its characters
  // and the padding after them; a few characters to spare for bold text.
  const rowWidth = (size, depth, columns) => (1.2 + 1.5 * depth) * size.rem + (columns + 2) * size.ch;
  // The length of place(m, i), without making the string: this runs for
  // every token of every update.
  const digits = (n) => (n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : String(n).length);
  const placeLength = (m, i) => digits(m.tokenLine[i]) + 1 + digits(m.tokenColumn[i]);

  function tokenRowsWidth(m) {
    const size = listMeasures();
    let widest = 0;
    for (let i = 0; i < m.tokenCount; i++) {
      const columns = Math.max(8, placeLength(m, i)) + Math.max(17, typeOf(m, i).length) + tokenShownLength(m, i);
      widest = Math.max(widest, columns);
    }
    return Math.ceil(rowWidth(size, 0, widest));
  }

  function treeRowsWidth(m) {
    const size = listMeasures();
    let widest = 0;
    for (let i = 0; i < m.rowCount; i++) {
      const role = ROLES[m.rowRole[i]];
      const t = m.rowToken[i];
      let columns = role ? role.length + 2 : 0;
      if (m.rowKind[i] === ROW_STATEMENT) columns += STATEMENT_TYPES[m.rowType[i]].length + 1 + placeLength(m, t);
      else if (m.rowKind[i] === ROW_EXPRESSION) columns += typeOf(m, t).length + 1 + tokenShownLength(m, t) + 1 + placeLength(m, t);
      else columns += 4;
      widest = Math.max(widest, rowWidth(size, m.rowDepth[i], columns));
    }
    return Math.ceil(widest);
  }

  function rangeOfRow(list, i) {
    const m = model;
    if (list === tokenList) return { start: m.tokenOffset[i], end: m.tokenEnd[i] };
    return m.rowStart[i] < 0 ? null : { start: m.rowStart[i], end: m.rowEnd[i] };
  }

  function renderAll() {
    renderSource();
    tokenList.render();
    treeList.render();
  }

  // Brings byte offset b of the source into view.
  function revealSource(b) {
    const i = model.startIndex(Math.min(b, model.size));
    const line = lastAtMost(model.lines, i);
    const top = line * LINE;
    if (top < scroller.scrollTop || top + LINE > scroller.scrollTop + scroller.clientHeight) {
      scroller.scrollTop = Math.max(0, top - scroller.clientHeight / 3);
    }
  }

  function setHover(range) {
    hover = range;
    treeHover = range && model ? rowAt(model, range.start) : -1;
    renderAll();
  }

  // A row chosen in a list: its bytes stay highlighted, and the source shows
  // them.
  function activate(list, i, reveal) {
    if (!model || i < 0 || i >= list.count) return;
    list.active = i;
    list.reveal(i);
    selection = rangeOfRow(list, i);
    if (selection && reveal) revealSource(selection.start);
    renderAll();
  }

  for (const list of [tokenList, treeList]) {
    const element = list.element;
    element.addEventListener('mouseover', (e) => {
      const row = e.target.closest('.row');
      if (!row || !model) return;
      // Rows are made anew on every change, and a new row under a still
      // pointer is entered again: only a change of range counts.
      const range = rangeOfRow(list, +row.dataset.index);
      if (range && hover && range.start === hover.start && range.end === hover.end) return;
      if (range || hover) setHover(range);
    });
    element.addEventListener('mouseleave', () => setHover(null));
    element.addEventListener('click', (e) => {
      const row = e.target.closest('.row');
      if (row) {
        element.focus();
        activate(list, +row.dataset.index, true);
      }
    });
    element.addEventListener('focus', () => {
      if (list.active < 0) activate(list, 0, true);
    });
    element.addEventListener('keydown', (e) => {
      const page = Math.max(1, Math.floor(element.clientHeight / LINE) - 1);
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
      if (e.key in moves) activate(list, Math.min(list.count - 1, Math.max(0, list.active + moves[e.key])), true);
      else if (e.key === 'Home') activate(list, 0, true);
      else if (e.key === 'End') activate(list, list.count - 1, true);
      else if (e.key === 'Enter' && selection) {
        // To the source, with the row's bytes selected.
        source.focus();
        selectFull(model.startIndex(selection.start), model.endIndex(selection.end));
      } else return;
      e.preventDefault();
    });
  }

  // --- The source's side: hover, caret and selection ------------------------

  source.addEventListener('mousemove', (e) => {
    // The layer under the textarea is hit-tested too: its token spans sit
    // exactly under the characters.
    const span = document.elementsFromPoint(e.clientX, e.clientY).find((el) => el.dataset && el.dataset.token);
    const offset = span ? +span.dataset.offset : -1;
    if (hover && hover.start === offset) return;
    if (!span) {
      if (hover) setHover(null);
      return;
    }
    const k = tokenAt(model, offset);
    if (k >= 0) setHover({ start: model.tokenOffset[k], end: model.tokenEnd[k] });
  });
  source.addEventListener('mouseleave', () => setHover(null));

  // The caret's token (the one it is in or just after) and the selection's
  // bytes become the lists' choice.
  function followCaret() {
    if (!model || document.activeElement !== source) return;
    // The model may be a few keys behind the text.
    const chosen = fullSelection();
    const start = model.indexOf(Math.min(chosen.start, model.text.length));
    const end = model.indexOf(Math.min(chosen.end, model.text.length));
    let i = lastAtMost(model.tokenOffset, start);
    const tokenEnd = i >= 0 ? model.tokenEnd[i] : 0;
    if (i >= 0 && start >= tokenEnd && !(start === tokenEnd && start > model.tokenOffset[i])) i = -1;
    if (i >= 0 && typeOf(model, i) === 'TOKEN_EOF') i = -1;
    selection = end > start ? { start, end } : i >= 0 ? { start: model.tokenOffset[i], end: model.tokenEnd[i] } : null;
    tokenList.active = i >= 0 ? i : lastAtMost(model.tokenOffset, start);
    if (tokenList.active >= 0) tokenList.reveal(tokenList.active);
    treeList.active = rowAt(model, selection ? selection.start : start);
    if (treeList.active >= 0) treeList.reveal(treeList.active);
    const line = lastAtMost(model.lines, Math.min(chosen.start, model.text.length));
    const column = start - model.indexOf(model.lines[line]) + 1;
    caretLine.textContent = 'Line ' + (line + 1) + ', column ' + column + ' (byte ' + start + ')' +
      (end > start ? ', ' + (end - start) + ' bytes selected' : '');
    renderAll();
  }
  document.addEventListener('selectionchange', followCaret);
  scroller.addEventListener('scroll', () => requestAnimationFrame(() => {
    followScroll();
    renderSource();
  }));
  // The textarea is as large as its text, but revealing the caret may still
  // scroll it: the scroller takes that over.
  source.addEventListener('scroll', () => {
    if (source.scrollTop === 0 && source.scrollLeft === 0) return;
    fitTextarea();
    scroller.scrollTop += source.scrollTop;
    scroller.scrollLeft += source.scrollLeft;
    source.scrollTop = 0;
    source.scrollLeft = 0;
  });
  source.addEventListener('input', fitTextarea);
  window.addEventListener('resize', () => requestAnimationFrame(renderAll));

  // Edits [{start, end, text}] of the whole text, as typing would make them
  // (so that they can be undone); a source held in a window of lines has
  // its text put back whole instead.
  function editText(changes) {
    const sorted = [...changes].sort((a, b) => b.start - a.start);
    if (!sorted.length) return;
    const caret = sorted[sorted.length - 1].start + sorted[sorted.length - 1].text.length;
    if (windowed()) {
      let all = fullText();
      for (const c of sorted) all = all.slice(0, c.start) + c.text + all.slice(c.end);
      placeWindow(all, countLines(all.slice(0, caret)));
      source.focus();
      selectFull(caret, caret);
    } else {
      source.focus();
      for (const c of sorted) {
        source.setSelectionRange(c.start, c.end);
        const done = c.text === '' ? document.execCommand('delete') : document.execCommand('insertText', false, c.text);
        if (!done) source.setRangeText(c.text, c.start, c.end, 'end');
      }
      source.setSelectionRange(caret, caret);
    }
    fitTextarea();
    schedule();
  }

  // An error in the list goes to the error's place, by click or by key.
  function goToError(offset) {
    if (!model) return;
    source.focus();
    const i = model.startIndex(Math.min(offset, model.size));
    selectFull(i, i);
    revealSource(offset);
  }
  errorList.addEventListener('click', (e) => {
    const button = e.target.closest('[data-fix]');
    if (button) {
      fixes.apply(+button.dataset.fix);
      return;
    }
    const item = e.target.closest('[data-goto-offset]');
    if (item) goToError(+item.dataset.gotoOffset);
  });
  errorList.addEventListener('keydown', (e) => {
    const item = e.target.closest('[data-goto-offset]');
    if (!item || e.target.closest('[data-fix]') || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    goToError(+item.dataset.gotoOffset);
  });

  // --- Updates as the text changes ------------------------------------------

  const stats = { updates: 0, last: null };
  let pendingSince = null;
  let timer = 0;
  let lastCost = 0;
  let running = false;
  let rerun = false;
  let waiting = [];  // the resolvers of load()s, for the update that shows their text

  // With the worker, an edit is analysed as soon as the one before it is
  // done, and a run whose text is stale by then is followed by one more.
  // Without it, a small source is analysed in the next frame and a large one
  // once typing pauses for about twice as long as its last analysis took, so
  // that keystrokes are never kept waiting behind a stale run.
  function schedule() {
    if (pendingSince === null) pendingSince = performance.now();
    clearTimeout(timer);
    if (worker || lastCost < 12) timer = setTimeout(update, 0);
    else timer = setTimeout(update, Math.min(1500, 2 * lastCost));
  }

  function update() {
    // Until the module is ready the text is only drawn; the first update
    // after it analyses the text as it stands then.
    if (!minicc) {
      renderSource();
      return;
    }
    if (running) {
      rerun = true;
      return;
    }
    running = true;
    const t0 = performance.now();
    // The first edit this text holds, for the latency of its update.
    const since = pendingSince === null ? t0 : pendingSince;
    pendingSince = null;
    analyseText(fullText()).then((m) => apply(m, t0, since), (e) => {
      status.textContent = String(e.message || e);
    }).finally(() => {
      running = false;
      if (rerun) {
        rerun = false;
        update();
      }
    });
  }

  function apply(m, t0, since) {
    model = m;
    hover = null;
    selection = null;
    treeHover = -1;
    tokenList.count = model.tokenCount;
    treeList.count = model.rowCount;
    tokenList.width = tokenRowsWidth(model);
    treeList.width = treeRowsWidth(model);
    tokenList.active = Math.min(tokenList.active, tokenList.count - 1);
    treeList.active = Math.min(treeList.active, treeList.count - 1);
    showSummary();
    const t1 = performance.now();
    renderAll();
    followCaret();
    const t2 = performance.now();
    if (!worker) lastCost = t2 - t0;
    stats.updates++;
    stats.last = Object.assign({}, model.timings, { render: t2 - t1, total: t2 - t0, bytes: model.size, worker: worker !== null,
      latency: t2 - since });
    document.body.dataset.updates = stats.updates;
    writeFragment();
    showExample(model.text);
    if (stepsShown) steps.load();
    waiting = waiting.filter((w) => (w.text === model.text ? (w.resolve(), false) : true));
  }

  // --- The worker -----------------------------------------------------------

  // The worker is made from the sources of the module's factory and of the
  // analysis, so that it starts from file:// as well, where a page may not
  // load a worker's script file.
  let worker = null;
  const requests = new Map();
  let nextRequest = 0;

  function workerMain() {
    createMinicc({ printErr() {} }).then((minicc) => {
      onmessage = (e) => {
        const { id, text, bytes } = e.data;
        try {
          const { model, transfer } = kit.analyse(minicc, text, bytes);
          postMessage({ id, model }, transfer);
        } catch (err) {
          postMessage({ id, failure: String((err && err.message) || err) });
        }
      };
      postMessage({ ready: true });
    }, (err) => postMessage({ failed: String(err) }));
  }

  function startWorker() {
    let w;
    try {
      const code = 'var _scriptDir;\nvar createMinicc = ' + createMinicc.toString() + ';\nconst kit = (' +
        createAnalysis.toString() + ')();\n(' + workerMain.toString() + ')();\n';
      w = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    } catch (e) {
      return Promise.resolve(null);
    }
    return new Promise((resolve) => {
      const give = (result) => {
        clearTimeout(timeout);
        if (!result) w.terminate();
        resolve(result);
      };
      const timeout = setTimeout(() => give(null), 10000);
      w.onerror = (e) => {
        e.preventDefault();
        give(null);
      };
      w.onmessage = (e) => {
        if (e.data.ready) {
          w.onmessage = answered;
          w.onerror = lost;
          give(w);
        } else if (e.data.failed) {
          give(null);
        }
      };
    });
  }

  function answered(e) {
    const request = requests.get(e.data.id);
    requests.delete(e.data.id);
    if (e.data.failure) request.reject(new Error(e.data.failure));
    else request.resolve(finishModel(e.data.model, request.text, request.bytes));
  }

  // A worker that dies (out of memory, say) leaves the analyses to the page.
  function lost(e) {
    e.preventDefault();
    worker.terminate();
    worker = null;
    for (const request of requests.values()) analyseHere(request);
    requests.clear();
  }

  function analyseHere(request) {
    try {
      request.resolve(finishModel(kit.analyse(minicc, request.text, request.bytes).model, request.text, request.bytes));
    } catch (e) {
      request.reject(e);
    }
  }

  function analyseText(text) {
    const bytes = encoder.encode(text);
    return new Promise((resolve, reject) => {
      const request = { text, bytes, resolve, reject };
      if (!worker) return analyseHere(request);
      const id = ++nextRequest;
      requests.set(id, request);
      worker.postMessage({ id, text, bytes });
    });
  }

  function showSummary() {
    const m = model;
    const errors = m.errors.length;
    const statements = m.topRows.length;
    $('tokens-count').textContent = '(' + m.tokenCount + (m.invalid ? ', ' + m.invalid + ' invalid' : '') + ')';
    $('tree-count').textContent = '(' + statements + ' statement' + (statements === 1 ? '' : 's') + ')';
    showErrors(m.errors);
    // Only the verdict is announced; the figures change with every key.
    const verdict = errors ? errors + (errors === 1 ? ' error' : ' errors') :
      m.invalid ? 'Parsed, with invalid tokens' : 'Parsed';
    if (status.textContent !== verdict) status.textContent = verdict;
    const t = m.timings;
    $('timing').textContent = '· ' + m.size + ' bytes · lex ' + t.lex.toFixed(1) + ' ms, parse ' + t.parse.toFixed(1) + ' ms';
  }

  // The errors below the editor, each with its place, its message and its
  // note; a long list stops after ERRORS_LISTED of them.
  function showErrors(errors) {
    let html = '';
    const listed = Math.min(errors.length, ERRORS_LISTED);
    for (let k = 0; k < listed; k++) {
      const e = errors[k];
      html += '<li tabindex="0" title="Go to the error" data-goto-offset="' + e.offset + '"><span class="where">' +
        e.line + ':' + e.column + '</span> <span class="error-word">error:</span> ' + escapeHtml(e.message) +
        (e.note ? '<div class="note"><span class="note-word">note:</span> ' + escapeHtml(e.note) + '</div>' : '') +
        fixes.buttonHtml(model, k) + '</li>';
    }
    if (listed < errors.length) {
      html += '<li class="more">and ' + (errors.length - listed) + ' more, marked in the source</li>';
    }
    errorList.innerHTML = html;
    errorList.hidden = errors.length === 0;
  }

  // --- The address: #src= and the percent-encoded UTF-8 source -------------

  function encodeSource(text) {
    // A lone surrogate has no UTF-8 form; it is written as U+FFFD.
    return encodeURIComponent(text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd'));
  }

  // Percent escapes to bytes, then UTF-8 to text; bytes that are not UTF-8
  // become U+FFFD rather than failing.
  function decodeSource(encoded) {
    const bytes = [];
    for (let i = 0; i < encoded.length; i++) {
      const c = encoded[i];
      if (c === '%' && /^[0-9a-fA-F]{2}$/.test(encoded.substr(i + 1, 2))) {
        bytes.push(parseInt(encoded.substr(i + 1, 2), 16));
        i += 2;
      } else {
        for (const b of encoder.encode(c)) bytes.push(b);
      }
    }
    return new TextDecoder('utf-8').decode(Uint8Array.from(bytes));
  }

  function fragmentSource() {
    const hash = location.hash;
    return hash.startsWith('#src=') ? decodeSource(hash.slice(5)) : null;
  }

  function writeFragment() {
    const hash = model.text.length <= SHARE_LIMIT ? '#src=' + encodeSource(model.text) : '';
    if (hash === written) return;
    written = hash;
    try {
      history.replaceState(null, '', hash || location.pathname + location.search);
    } catch (e) {
      // Some browsers refuse history changes on file://; the link is then
      // not kept up to date, which loses nothing else.
    }
  }

  window.addEventListener('hashchange', () => {
    if (location.hash === written) return;
    const text = fragmentSource();
    if (text !== null) load(text);
  });

  function load(all) {
    scroller.scrollTop = 0;
    scroller.scrollLeft = 0;
    caretAway = null;
    placeWindow(all, 0);
    source.setSelectionRange(0, 0);
    // Resolved by the update that shows this text.
    const shown = new Promise((resolve) => waiting.push({ text: all, resolve }));
    clearTimeout(timer);
    update();
    return shown;
  }

  // --- The other parts: fixes, steps --------------------------------------

  const fixes = createFixes(shared);
  const steps = createSteps(shared);
  let stepsShown = false;
  const stepsToggle = $('steps-toggle');
  // The Steps view takes the place of the token listing and the tree.
  function showSteps(on) {
    stepsShown = on;
    grid.classList.toggle('stepping', on);
    $('steps-view').hidden = !on;
    stepsToggle.setAttribute('aria-pressed', String(on));
    if (on) {
      steps.load();
      $('steps-view').focus();
    } else {
      steps.close();
    }
  }
  stepsToggle.addEventListener('click', () => showSteps(!stepsShown));

  // --- Examples -------------------------------------------------------------

  // The choice of each example's text: the selector names the example the
  // editor holds, and "Pick an example…" once it is edited.
  let exampleOf = new Map();
  function showExample(text) {
    const select = $('example');
    const value = exampleOf.get(text) || '';
    if (select.value !== value) select.value = value;
  }

  function fillExamples() {
    const select = $('example');
    const examples = window.MINICC_EXAMPLES || [];
    const choices = [];
    for (const ex of examples) {
      const option = new Option(ex.name, String(choices.length));
      choices.push(ex.text);
      select.add(option);
    }
    // Each line of a file of one statement a line, on its own as well.
    for (const ex of examples) {
      const lines = ex.text.split('\n').filter((l) => l.trim() !== '');
      if (lines.length < 2 || !lines.every((l) => /^(if|return)\b/.test(l))) continue;
      const group = document.createElement('optgroup');
      group.label = ex.name + ', one statement';
      for (const l of lines) {
        group.append(new Option(l.length > 60 ? l.slice(0, 57) + '…' : l, String(choices.length)));
        choices.push(l + '\n');
      }
      select.append(group);
    }
    select.addEventListener('change', () => {
      if (select.value === '') return;
      load(choices[+select.value]);
      source.focus();
    });
    exampleOf = new Map();
    choices.forEach((text, k) => { if (!exampleOf.has(text)) exampleOf.set(text, String(k)); });
    return choices;
  }

  // --- Start ----------------------------------------------------------------

  // For tests and measurements: the module, the counts and times of the
  // updates, and the text the panes show now.
  window.playground = {
    stats,
    analyse: (text) => kit.analyse(minicc, text, encoder.encode(text)).model,
    get worker() { return worker !== null; },
    load: (text) => load(text),
    get module() { return minicc; },
    get text() { return model ? model.text : null; },
    // The editor's whole text now, and the lines the textarea holds.
    get source() { return fullText(); },
    get window() { return windowLines(); },
    get steps() { return { at: steps.at, count: steps.count }; },
  };

  // Edits before the module is ready are drawn as they stand, and analysed
  // once it is.
  source.addEventListener('input', () => (minicc ? schedule() : renderSource()));

  // --- Resizing the panes ---------------------------------------------------

  // The splitters between the panes: dragged, or moved with the arrow keys
  // when focused. The columns keep their shares as the window changes size.
  const grid = document.querySelector('main');
  const panes = [...grid.querySelectorAll(':scope > .pane')];
  const PANE_MIN = 120;  // px
  function setShares(widths) {
    const total = widths.reduce((a, b) => a + b, 0);
    grid.style.gridTemplateColumns = widths.map((w) => 'minmax(0, ' + (w / total).toFixed(4) + 'fr)').join(' auto ');
  }
  function moveSplitter(k, dx) {
    const widths = panes.map((p) => p.getBoundingClientRect().width);
    const pair = widths[k] + widths[k + 1];
    const left = Math.max(PANE_MIN, Math.min(pair - PANE_MIN, widths[k] + dx));
    widths[k] = left;
    widths[k + 1] = pair - left;
    setShares(widths);
    requestAnimationFrame(() => {
      fitTextarea();
      renderAll();
    });
  }
  grid.querySelectorAll(':scope > .splitter').forEach((splitter, k) => {
    splitter.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      splitter.setPointerCapture(e.pointerId);
      let x = e.clientX;
      const move = (ev) => {
        moveSplitter(k, ev.clientX - x);
        x = ev.clientX;
      };
      const stop = () => {
        splitter.removeEventListener('pointermove', move);
        splitter.removeEventListener('pointerup', stop);
        splitter.removeEventListener('pointercancel', stop);
      };
      splitter.addEventListener('pointermove', move);
      splitter.addEventListener('pointerup', stop);
      splitter.addEventListener('pointercancel', stop);
    });
    splitter.addEventListener('keydown', (e) => {
      const step = { ArrowLeft: -24, ArrowRight: 24 }[e.key];
      if (step === undefined) return;
      e.preventDefault();
      moveSplitter(k, step);
    });
  });

  // --- Start ----------------------------------------------------------------

  // The source from the address is shown at once, uncoloured, with a note,
  // while the module is read and compiled; the module's script is added only
  // after the page has been drawn, so that the page is never blank.
  const early = fragmentSource();
  if (early !== null) {
    placeWindow(early, 0);
    source.setSelectionRange(0, 0);
    renderSource();
  }

  function loadModule() {
    return new Promise((resolve, reject) => {
      if (typeof createMinicc === 'function') return resolve();
      const script = document.createElement('script');
      script.src = 'minicc.js';
      script.onload = () => resolve();
      script.onerror = () => reject(new Error('minicc.js could not be read'));
      document.body.append(script);
    });
  }

  let started = false;
  function start() {
    if (started) return;
    started = true;
    loadModule().then(() => Promise.all([createMinicc({ printErr() {} }), startWorker()])).then(async ([m, w]) => {
      minicc = m;
      worker = w;
      loadingNote.hidden = true;
      const choices = fillExamples();
      const typed = fullText();
      if (early !== null || typed !== '') {
        // The text as it stands now, edits made while loading included.
        const shown = new Promise((resolve) => waiting.push({ text: typed, resolve }));
        update();
        await shown;
      } else {
        await load(choices.length ? choices[0] : 'return 0\n');
      }
      document.body.dataset.ready = 'true';
    }, (e) => {
      const message = 'The WebAssembly module did not load: ' + (e.message || e);
      status.textContent = message;
      loadingNote.textContent = message;
    });
  }
  requestAnimationFrame(() => setTimeout(start, 0));
  // A page in a background tab draws no frames: it starts all the same.
  setTimeout(start, 500);
})();
