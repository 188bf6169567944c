// The token listing and the tree as rows: one line each, only those in view
// (and MARGIN more either side) made, so that a source of a million bytes
// lists as fast as a small one. Each list's chosen row is the state's
// tokenActive or treeActive.
'use strict';

function createRowLists(page, editor) {
  const { LINE } = editor;
  const MARGIN = 20;  // rows made beyond those in view
  const WIDTH_PAUSE = 300;  // ms of no edit before the rows' width is found anew

  const within = (range, start, end) => range && start >= 0 && start >= range.start && end <= range.end;
  const place = (m, i) => m.tokenLine[i] + ':' + m.tokenColumn[i];

  function makeList(element, rowRole, key, describe, rangeOfRow, widthOf) {
    const rows = document.createElement('div');
    rows.className = 'rows';
    element.append(rows);
    // Each row kept where a render leaves it as it was, in a box of none.
    const parts = createKeptParts(rows, () => {
      const part = document.createElement('div');
      part.className = 'row-part';
      return part;
    });
    // The widest row's width, in px, made once for each model, so that the
    // list scrolls sideways rather than cut a row.
    const list = { element, key, count: 0, width: 0, model: null, rangeOfRow };

    list.measure = () => ({ top: element.scrollTop, height: element.clientHeight });

    list.render = function (view = list.measure()) {
      const m = page.state.model;
      if (!m || element.hidden) return;
      // The chosen row brought into view, from the view measured before
      // any part wrote.
      if (page.state.reveal && page.state.reveal.lists) view = list.reveal(page.state[key], view);
      if (list.model !== m) {
        list.model = m;
        list.count = key === 'tokenActive' ? m.tokenCount : m.rowCount;
        list.width = m.edited ? Math.max(list.width, widthOf(m, ...(key === 'tokenActive' ? m.edited.tokens : m.edited.rows))) : widthOf(m, 0, list.count);
        if (m.edited) widthOnPause(list, m);
      }
      const active = page.state[key];
      // The list of a shorter model scrolls back as far as its rows reach,
      // as the browser will once they are written.
      const top = Math.min(view.top, Math.max(0, list.count * LINE - view.height));
      const first = Math.max(0, Math.floor(top / LINE) - MARGIN);
      const last = Math.min(list.count, Math.ceil((top + view.height) / LINE) + MARGIN);
      const range = page.state.hover || page.state.selection;
      // The tree row most inside the hovered bytes, for bytes that no row
      // lies within (a keyword, a parenthesis).
      const hovered = page.state.hover ? rowAt(m, page.state.hover.start) : -1;
      const rowHtml = [];
      for (let i = first; i < last; i++) {
        const row = describe(m, i, range, hovered);
        let cls = 'row';
        if (row.hl) cls += ' hl';
        if (i === active) cls += ' active';
        rowHtml.push('<div class="' + cls + '" id="' + element.id + '-' + i + '" role="' + rowRole + '" data-index="' + i +
          '" style="top:' + i * LINE + 'px;padding-left:' + (0.6 + (row.depth || 0) * 1.5) + 'rem"' +
          (i === active ? ' aria-selected="true"' : ' aria-selected="false"') + (row.attrs || '') + '>' + row.html + '</div>');
      }
      parts.draw(rowHtml);
      rows.style.height = list.count * LINE + 'px';
      rows.style.width = list.width ? list.width + 'px' : '';
      if (active >= 0 && active < list.count) element.setAttribute('aria-activedescendant', element.id + '-' + active);
      else element.removeAttribute('aria-activedescendant');
    };

    // While an edit's model is shown, the rows are as wide as the widest
    // before it or of the rows it made; the widest of all rows once typing
    // pauses, as a row that got shorter leaves the list too wide.
    function widthOnPause(list, m) {
      clearTimeout(list.widthTimer);
      list.widthTimer = setTimeout(() => {
        if (list.model !== m) return;
        list.width = widthOf(m, 0, list.count);
        rows.style.width = list.width + 'px';
      }, WIDTH_PAUSE);
    }

    // Scrolls row i into view; the view after it.
    list.reveal = function (i, view = list.measure()) {
      if (i < 0) return view;
      const top = i * LINE;
      let scrolled = view.top;
      if (top < view.top) scrolled = top;
      else if (top + LINE > view.top + view.height) scrolled = top + LINE - view.height;
      if (scrolled === view.top) return view;
      element.scrollTop = scrolled;
      return { top: scrolled, height: view.height };
    };

    element.addEventListener('scroll', () => requestAnimationFrame(() => list.render()));
    wire(list);
    return list;
  }

  const tokenList = makeList(document.getElementById('tokens'), 'option', 'tokenActive', (m, i, range) => {
    const type = typeOf(m, i);
    return {
      hl: within(range, m.tokenOffset[i], m.tokenEnd[i]) && type !== 'TOKEN_EOF',
      html: '<span class="place">' + place(m, i).padEnd(8) + '</span><span class="type">' + type.padEnd(17) +
        '</span>' + tokenShown(m, i),
    };
  }, (m, i) => ({ start: m.tokenOffset[i], end: m.tokenEnd[i] }), tokenRowsWidth);

  const treeList = makeList(document.getElementById('tree'), 'treeitem', 'treeActive', (m, i, range, hovered) => {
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
    return { depth: m.rowDepth[i], hl: within(range, start, end) || i === hovered, html, attrs };
  }, (m, i) => (m.rowStart[i] < 0 ? null : { start: m.rowStart[i], end: m.rowEnd[i] }), treeRowsWidth);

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
      document.getElementById('tokens').append(probe);
      listChar = probe.getBoundingClientRect().width / 100 || 8;
      probe.remove();
      listRem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    }
    return { ch: listChar, rem: listRem };
  }

  // A row's width: its indent (0.6rem, and 1.5rem a level), its characters
  // and the padding after them; a few characters to spare for bold text.
  function rowWidth(size, depth, columns) {
    return (1.2 + 1.5 * depth) * size.rem + (columns + 2) * size.ch;
  }
  // The length of place(m, i), without making the string.
  const digits = (n) => (n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : String(n).length);
  const placeLength = (m, i) => digits(m.tokenLine[i]) + 1 + digits(m.tokenColumn[i]);

  // The widest of the rows [first, end).
  function tokenRowsWidth(m, first, end) {
    const size = listMeasures();
    let widest = 0;
    for (let i = first; i < end; i++) {
      const columns = Math.max(8, placeLength(m, i)) + Math.max(17, typeOf(m, i).length) + tokenShownLength(m, i);
      widest = Math.max(widest, columns);
    }
    return Math.ceil(rowWidth(size, 0, widest));
  }

  function treeRowsWidth(m, first, end) {
    const size = listMeasures();
    let widest = 0;
    for (let i = first; i < end; i++) {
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

  // A row chosen in a list: its bytes stay highlighted, and the source shows
  // them.
  function activate(list, i, reveal) {
    const m = page.state.model;
    if (!m || i < 0 || i >= list.count) return;
    list.reveal(i);
    const selection = list.rangeOfRow(m, i);
    if (selection && reveal) page.revealSource(selection.start);
    page.update({ [list.key]: i, selection });
  }

  function wire(list) {
    const element = list.element;
    element.addEventListener('mouseover', (e) => {
      const row = e.target.closest('.row');
      const m = page.state.model;
      if (!row || !m) return;
      // Rows are made anew on every change, and a new row under a still
      // pointer is entered again: only a change of range counts.
      const range = list.rangeOfRow(m, +row.dataset.index);
      const hover = page.state.hover;
      if (range && hover && range.start === hover.start && range.end === hover.end) return;
      if (range || hover) page.update({ hover: range });
    });
    element.addEventListener('mouseleave', () => page.update({ hover: null }));
    element.addEventListener('click', (e) => {
      const row = e.target.closest('.row');
      if (row) {
        element.focus();
        activate(list, +row.dataset.index, true);
      }
    });
    element.addEventListener('focus', () => {
      if (page.state[list.key] < 0) activate(list, 0, true);
    });
    element.addEventListener('keydown', (e) => {
      const pageRows = Math.max(1, Math.floor(element.clientHeight / LINE) - 1);
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: pageRows, PageUp: -pageRows };
      const active = page.state[list.key];
      const selection = page.state.selection;
      if (e.key in moves) activate(list, Math.min(list.count - 1, Math.max(0, active + moves[e.key])), true);
      else if (e.key === 'Home') activate(list, 0, true);
      else if (e.key === 'End') activate(list, list.count - 1, true);
      else if (e.key === 'Enter' && selection) page.selectSource(selection);
      else return;
      e.preventDefault();
    });
  }

  return {
    measure: () => [tokenList.measure(), treeList.measure()],
    render(views = this.measure()) {
      tokenList.render(views[0]);
      treeList.render(views[1]);
    },
  };
}
