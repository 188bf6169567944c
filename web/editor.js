// The source editor: a textarea over a coloured layer (source_view.js), in a
// scroller as tall as all the lines.
//
// A textarea lays out all its text again on every edit, which takes most of
// a second for a 1 MB source. A large source is therefore kept here in three
// parts, and the textarea holds only the middle one: CHUNK lines around the
// view, placed at its first line on a sizer as tall as all the lines, so that
// scrolling and the layer under it work as if all lines were there. The
// window moves as the view, the caret or a jump nears its edge. The part
// after it starts with the line end of the window's last line, so that the
// textarea never shows a line that is not there.
'use strict';

function createEditor({ lineStarts, onEdit }) {
  const LINE = 20;  // px, the line height (--line)
  const CHUNK = 200;  // lines in the textarea of a large source: each key lays them all out
  const EDGE = 50;  // lines from the window's edge at which it moves
  const WIDTH_STEP = 16;  // columns by which the text's width grows or shrinks

  const $ = (id) => document.getElementById(id);
  const source = $('source');
  const scroller = $('scroller');
  const sizer = $('sizer');
  const highlight = $('highlight');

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

  // The width of a character of the editor's font, measured once.
  let measuredWidth = 0;
  function charWidth() {
    if (!measuredWidth) {
      const probe = document.createElement('span');
      probe.textContent = 'x'.repeat(100);
      highlight.append(probe);
      measuredWidth = probe.getBoundingClientRect().width / 100 || 8.4;
      probe.remove();
    }
    return measuredWidth;
  }

  // The textarea as tall and wide as its lines, at the place of its first
  // line; the sizer as tall as all lines. Its own scrolling stays at 0.
  function fitTextarea() {
    const value = source.value;
    const lines = countLines(value) + 1;
    let widest = 0;
    let tab = value.indexOf('\t');  // the first tab from the line's start on, or -1
    for (let i = 0; i < value.length;) {
      const nl = value.indexOf('\n', i);
      const end = nl < 0 ? value.length : nl;
      let columns = end - i;
      if (tab >= 0 && tab < i) tab = value.indexOf('\t', i);
      // A tab reaches the next multiple of 8.
      if (tab >= 0 && tab < end) {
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
    // In steps of WIDTH_STEP columns: a width that changes lays out every
    // line of the textarea again, and typing at the end of the widest line
    // would change it at each key.
    const width = Math.ceil((Math.ceil((widest + 4) / WIDTH_STEP) * WIDTH_STEP) * charWidth()) + 16;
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

  // A new text, shown from its start.
  function load(all) {
    scroller.scrollTop = 0;
    scroller.scrollLeft = 0;
    caretAway = null;
    placeWindow(all, 0);
    source.setSelectionRange(0, 0);
  }

  // Edits [{start, end, text}] of the whole text, as typing would make them
  // (so that they can be undone); a source held in a window of lines has
  // its text put back whole instead.
  function edit(changes) {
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
    onEdit();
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
      placeWindow(fullText(), (top + bottom) / 2);
      if (away) selectFull(away.start, away.end, away.direction, false);
    }
  }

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

  return {
    LINE, source, scroller, fullText, fullSelection, windowLines, selectFull, placeWindow, fitTextarea, followScroll,
    charWidth, load, edit,
    // The textarea has the focus, or the caret is kept while it is away.
    get focused() { return document.activeElement === source; },
  };
}
