// The coloured copy of the source under the editor's textarea: each token a
// span of its type, the highlighted bytes, the errors' marks and messages,
// the step the Steps view shows; and the line numbers beside it. Only the
// lines in view and MARGIN lines either side are made.
'use strict';

function createSourceView(page, editor) {
  const MARGIN = 20;  // lines made beyond those in view
  const LENS_ROOM = 28;  // characters an error's message box needs at the least
  const { LINE, scroller } = editor;
  const highlight = document.getElementById('highlight');
  const gutter = document.getElementById('gutter');

  const numbered = { first: -1, last: -1 };  // the lines the gutter numbers
  // Each line an element, kept where a render leaves it as it was.
  const lineParts = createKeptParts(highlight, () => document.createElement('div'));

  const stepCaret = (mark) => '<span class="step-caret" data-step-offset="' + mark.offset + '"></span>';

  // The view's place and size, read before any part of the page writes, so
  // that a render lays the page out once.
  const measure = () => ({ top: scroller.scrollTop, left: scroller.scrollLeft, width: scroller.clientWidth,
    height: scroller.clientHeight });

  function render(view = measure()) {
    const { model: m, mark } = page.state;
    if (!m) {
      // Before the first analysis (the module still loading), the text as
      // it stands, uncoloured, so that the page is never blank.
      highlight.innerHTML = escapeHtml(editor.source.value) + '\n';
      lineParts.forget();
      highlight.style.top = editor.windowLines().first * LINE + 'px';
      return;
    }
    const top = view.top;
    const lines = m.lines.length;
    const first = Math.max(0, Math.floor(top / LINE) - MARGIN);
    const last = Math.min(lines, Math.ceil((top + view.height) / LINE) + MARGIN);
    const from = m.lines[first];
    const to = last < lines ? m.lines[last] : m.text.length;
    // A step that leaves a statement lights the statement's bytes.
    const left = mark && mark.leave ? { start: mark.start, end: mark.offset } : null;
    const range = page.state.hover || page.state.selection || left;
    const hs = range ? m.startIndex(range.start) : -1;
    const he = range ? m.endIndex(range.end) : -1;
    const lenses = errorLenses(m, from, to, view);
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
        // Highlighted lines are each a span of their own, so that every
        // line's HTML stands alone.
        html += inside ? '<span class="hl">' + text.replace(/\n/g, '</span>\n<span class="hl">') + '</span>' : text;
        a = end;
      }
    }
    let pos = from;
    // The bytes of a character of several bytes share its start: the first
    // of them is the one drawn.
    let firstToken = Math.max(0, lastAtMost(m.tokenStart, from));
    while (firstToken > 0 && m.tokenStart[firstToken - 1] === m.tokenStart[firstToken]) firstToken--;
    for (let i = firstToken; i < m.tokenCount; i++) {
      const type = m.typeNames[m.tokenType[i]];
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
    if (mark && mark.eof && to === m.text.length) html += stepCaret(mark);
    const lineHtml = html.split('\n');
    if (last < lines) lineHtml.pop();  // after the window's last line end
    lineParts.draw(lineHtml);
    highlight.style.top = first * LINE + 'px';
    // Most renders, an edit's among them, keep the numbers that are there.
    if (numbered.first !== first || numbered.last !== last) {
      let numbers = '';
      for (let l = first; l < last; l++) numbers += '<div>' + (l + 1) + '</div>';
      gutter.innerHTML = numbers;
      Object.assign(numbered, { first, last });
    }
    gutter.style.transform = 'translateY(' + (first * LINE - top) + 'px)';
  }

  // The messages of the errors on the lines from string index from to to,
  // each line's at its end, past its text; an error at the end of the input
  // is marked there, since no token stands at its place.
  function errorLenses(m, from, to, view) {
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
      l.html = l.marks + '<span class="error-lens-anchor"><span class="error-lens" style="' + lensPlace(m, l.line, l.at, view) +
        '">' + l.messages.join(' ') + '</span></span>';
    }
    return lenses;
  }

  // A line's messages go just past its end, in a box that wraps at the edge
  // of the view rather than run past it; a line that leaves too little room
  // has the box over its end, at the view's right.
  function lensPlace(m, lineStart, end, view) {
    let columns = 0;
    for (let k = lineStart; k < end; k++) columns = m.text.charCodeAt(k) === 9 ? (columns + 8) & ~7 : columns + 1;
    const cw = editor.charWidth();
    const x = 8 + columns * cw;  // the line's end in the scroller's content
    const viewLeft = view.left + 8;
    const viewRight = view.left + view.width - 8;
    const least = Math.min(viewRight - viewLeft, LENS_ROOM * cw);
    let left = Math.max(x + 2 * cw, viewLeft);
    if (viewRight - left < least) left = Math.max(viewLeft, viewRight - least);
    return 'left:' + (left - x).toFixed(1) + 'px;max-width:' + Math.max(0, viewRight - left).toFixed(1) + 'px';
  }

  // Brings byte offset b of the source into view.
  function reveal(b) {
    const m = page.state.model;
    const i = m.startIndex(Math.min(b, m.size));
    const top = lastAtMost(m.lines, i) * LINE;
    if (top < scroller.scrollTop || top + LINE > scroller.scrollTop + scroller.clientHeight) {
      scroller.scrollTop = Math.max(0, top - scroller.clientHeight / 3);
    }
  }

  // The token under the pointer is hovered: the layer under the textarea is
  // hit-tested too, its token spans sitting exactly under the characters.
  // The browser also sends a move for a pointer that stays where it is, at
  // the frame after each key: that one changes nothing (typing drops the
  // hover) and is not hit-tested.
  const source = editor.source;
  let pointer = '';
  source.addEventListener('mousemove', (e) => {
    const at = e.clientX + ',' + e.clientY + ',' + scroller.scrollTop + ',' + scroller.scrollLeft;
    if (at === pointer) return;
    pointer = at;
    const m = page.state.model;
    const span = document.elementsFromPoint(e.clientX, e.clientY).find((el) => el.dataset && el.dataset.token);
    const offset = span ? +span.dataset.offset : -1;
    const hover = page.state.hover;
    if (hover && hover.start === offset) return;
    if (!span || !m) {
      if (hover) page.update({ hover: null });
      return;
    }
    const k = tokenAt(m, offset);
    if (k >= 0) page.update({ hover: { start: m.tokenOffset[k], end: m.tokenEnd[k] } });
  });
  source.addEventListener('mouseleave', () => {
    pointer = '';
    page.update({ hover: null });
  });

  return { measure, render, reveal };
}
