// The tree as a picture: each statement a tree diagram, laid out by
// d3-hierarchy's tidy tree (d3.tree), one below the other in the order of the
// source, and each error a node of its own over the tokens that no statement
// holds around it. Nodes are linked to the source and the panes as the rows
// are: hovered or chosen bytes light their nodes, and a node hovered or
// clicked lights or selects its bytes. Only the diagrams in view are laid out
// and drawn, so that a source of 10,000 statements pans as smoothly as one.
'use strict';

function createPicture(page) {
  const NODE_W = 112;  // px, a node's box
  const NODE_H = 26;
  const SIBLING = 18;  // between the boxes of neighbours
  const LEVEL = 58;  // from a node's top to its children's
  const GAP = 26;  // between one diagram and the next
  const MARGIN = 16;  // left of the diagrams and above the first
  const LABEL_BYTES = 12;  // of a constant or a token, in a node
  const SKIPPED_SHOWN = 24;  // tokens drawn under an error; the rest counted
  const ZOOM_MIN = 0.2;
  const ZOOM_MAX = 4;
  const SVG_NS = 'http://www.w3.org/2000/svg';
  // The picture's look, inside the picture itself so that an exported SVG
  // looks the same.
  const STYLE = '.picture-svg{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:12px}' +
    '.picture-svg .edge{fill:none;stroke:#8c959f;stroke-width:1.2}' +
    '.picture-svg .edge-label{fill:#656d76;font-size:10px;text-anchor:middle}' +
    '.picture-svg .node rect{fill:#fff;stroke:#8c959f;stroke-width:1.2;rx:5px}' +
    '.picture-svg .node text{text-anchor:middle;dominant-baseline:central;fill:#1f2328}' +
    '.picture-svg .node .kind{font-weight:bold;fill:#cf222e}' +
    '.picture-svg .node .constant{fill:#0550ae}' +
    '.picture-svg .node.error rect{fill:#ffebe9;stroke:#cf222e}' +
    '.picture-svg .node.error .kind{fill:#cf222e}' +
    '.picture-svg .node.token rect{fill:#f6f8fa;stroke-dasharray:3 2}' +
    '.picture-svg .node.more rect{fill:none;stroke:none}' +
    '.picture-svg .node.hl rect{fill:#fff1a8;stroke:#d4a72c}' +
    '.picture-svg .node.active rect{stroke:#0969da;stroke-width:2.5}';

  const pane = document.getElementById('picture');
  const svg = document.getElementById('picture-svg');
  const drawing = document.createElementNS(SVG_NS, 'g');
  const style = document.createElementNS(SVG_NS, 'style');
  style.textContent = STYLE;
  svg.append(style, drawing);
  const empty = document.getElementById('picture-empty');
  // Each diagram's edges and each node a group, kept where a render leaves
  // it as it was.
  const itemParts = createKeptParts(drawing, () => document.createElementNS(SVG_NS, 'g'));

  // The view: picture coordinates to the pane's, x * k + tx.
  const zoom = { k: 1, tx: 0, ty: 0 };
  // What is made once for each model: the diagrams' order and places, and
  // the layouts of those drawn so far.
  let made = null;

  // --- The model as diagrams ----------------------------------------------

  // The diagrams of model m in the order of the source: statement t as t,
  // error k as -1 - k; their tops, and each one's item.
  function makeItems(m) {
    const statements = m.topRows.length;
    const errors = m.errors.length;
    const items = new Int32Array(statements + errors);
    const top = new Float64Array(statements + errors + 1);
    const statementItem = new Int32Array(statements);
    const errorItem = new Int32Array(errors);
    // The deepest statement row of each statement.
    const levels = new Int32Array(statements);
    for (let t = 0; t < statements; t++) {
      const last = t + 1 < statements ? m.topRows[t + 1] : m.rowCount;
      let deepest = 0;
      for (let r = m.topRows[t]; r < last; r++) if (m.rowKind[r] === ROW_STATEMENT && m.rowDepth[r] > deepest) deepest = m.rowDepth[r];
      levels[t] = deepest + 1;
    }
    // An error before the statement at its offset: its tokens come first.
    let t = 0;
    let k = 0;
    let y = MARGIN;
    for (let n = 0; n < items.length; n++) {
      const takeError = k < errors && (t >= statements || m.errors[k].offset <= m.statementStart[t]);
      let height;
      if (takeError) {
        items[n] = -1 - k;
        errorItem[k] = n;
        height = errorSpan(m, k).count ? 2 : 1;
        k++;
      } else {
        items[n] = t;
        statementItem[t] = n;
        height = levels[t];
        t++;
      }
      top[n] = y;
      y += (height - 1) * LEVEL + NODE_H + GAP;
    }
    top[items.length] = y;
    return { model: m, items, top, statementItem, errorItem, layouts: new Map(), widest: NODE_W };
  }

  // The tokens error k stands over: of the tokens that no statement holds,
  // those from where its statement began to where the next error's began.
  // The reading goes on after an error at the next 'if' or 'return', so the
  // first of them after an error starts the next broken statement; the first
  // error between two statements takes the tokens before it too. As token
  // indices [first, first + count), and the bytes they take.
  function errorSpan(m, k) {
    const offset = m.errors[k].offset;
    // The statement before the error; one that starts at the error is after it.
    const t = lastAtMost(m.statementStart, offset - 1);
    const gapStart = t >= 0 ? m.rowEnd[m.topRows[t]] : 0;
    const gapEnd = t + 1 < m.topRows.length ? m.statementStart[t + 1] : Infinity;
    // An error where the next statement starts is the gap's too.
    const inGap = (j) => j >= 0 && j < m.errors.length && m.errors[j].offset >= gapStart && m.errors[j].offset <= gapEnd;
    const begins = (j) => (inGap(j - 1) ? nextStatementToken(m, m.errors[j - 1].offset, m.errors[j].offset) : gapStart);
    let from = offset;
    let to = offset;
    if (offset >= gapStart) {
      from = begins(k);
      to = inGap(k + 1) ? begins(k + 1) : gapEnd;
    }
    const first = lastAtMost(m.tokenOffset, from - 1) + 1;
    let last = lastAtMost(m.tokenOffset, to - 1);
    if (last >= 0 && typeOf(m, last) === 'TOKEN_EOF') last--;
    const count = Math.max(0, last - first + 1);
    if (count) return { first, count, start: m.tokenOffset[first], end: m.tokenEnd[last] };
    // No token of its own: the error's token, if one stands at its place.
    const at = tokenAt(m, offset);
    return { first, count, start: offset, end: at >= 0 && typeOf(m, at) !== 'TOKEN_EOF' ? m.tokenEnd[at] : offset };
  }

  // The offset of the first 'if' or 'return' in [from, to), or to.
  function nextStatementToken(m, from, to) {
    for (let i = lastAtMost(m.tokenOffset, from - 1) + 1; i < m.tokenCount && m.tokenOffset[i] < to; i++) {
      const type = typeOf(m, i);
      if (type === 'TOKEN_IF' || type === 'TOKEN_RETURN') return m.tokenOffset[i];
    }
    return to;
  }

  // The hierarchy of item n for d3: statement rows with their then and else,
  // or an error with its tokens.
  function hierarchyOf(m, item) {
    if (item < 0) {
      const k = -1 - item;
      const span = errorSpan(m, k);
      const shown = Math.min(span.count, SKIPPED_SHOWN);
      const children = [];
      for (let i = span.first; i < span.first + shown; i++) children.push({ token: i });
      if (shown < span.count) children.push({ more: span.count - shown });
      return { error: k, span, children };
    }
    // A statement row is followed by its expression's, then its then and
    // else rows (each a statement, or an absent else's row).
    const build = (r) => {
      const node = { row: r, children: [], next: r + 2 };
      if (m.rowType[r] === 1) {
        for (const role of ['then', 'else']) {
          if (m.rowKind[node.next] !== ROW_STATEMENT) {
            node.next++;
            continue;
          }
          const child = build(node.next);
          child.role = role;
          node.children.push(child);
          node.next = child.next;
        }
      }
      return node;
    };
    return build(m.topRows[item]);
  }

  // A diagram's places depend on its shape alone (every box is the same
  // size): the shape of a hierarchy, as a key.
  const shapeOf = (d) => (d.role ? d.role[0] : '') +
    (d.children && d.children.length ? '(' + d.children.map(shapeOf).join() + ')' : '');

  // The places of each shape drawn so far, made by d3 once: an edit lays out
  // again only a statement whose shape it changed. Each is [x, y] for the
  // nodes in the order of descendants(), and the width.
  const SHAPES_KEPT = 4096;
  const shapes = new Map();
  function placesOf(root, shape) {
    let places = shapes.get(shape);
    if (places) return places;
    d3.tree().nodeSize([NODE_W + SIBLING, LEVEL]).separation((a, b) => (a.parent === b.parent ? 1 : 1.2))(root);
    const nodes = root.descendants();
    let left = Infinity;
    let right = -Infinity;
    for (const d of nodes) {
      left = Math.min(left, d.x);
      right = Math.max(right, d.x);
    }
    places = { xy: nodes.map((d) => [d.x + MARGIN + NODE_W / 2 - left, d.y]), width: right - left + NODE_W + 2 * MARGIN };
    if (shapes.size >= SHAPES_KEPT) shapes.clear();
    shapes.set(shape, places);
    return places;
  }

  // Item n laid out: its nodes with their places, left-aligned at MARGIN.
  function layoutOf(n) {
    let layout = made.layouts.get(n);
    if (layout) return layout;
    const data = hierarchyOf(made.model, made.items[n]);
    const root = d3.hierarchy(data, (d) => d.children);
    const places = placesOf(root, shapeOf(data));
    const nodes = root.descendants();
    nodes.forEach((d, k) => {
      [d.x, d.y] = places.xy[k];
    });
    layout = { nodes, width: places.width };
    made.widest = Math.max(made.widest, layout.width);
    made.layouts.set(n, layout);
    return layout;
  }

  // --- Drawing ------------------------------------------------------------

  const fit = (s) => (s.length > LABEL_BYTES ? s.slice(0, LABEL_BYTES - 1) + '\u2026' : s);
  const place = (m, i) => m.tokenLine[i] + ':' + m.tokenColumn[i];

  // The bytes a node stands for.
  function rangeOf(m, d) {
    if (d.row !== undefined) return { start: m.rowStart[d.row], end: m.rowEnd[d.row] };
    if (d.error !== undefined) return { start: d.span.start, end: d.span.end };
    if (d.token !== undefined) return { start: m.tokenOffset[d.token], end: m.tokenEnd[d.token] };
    return null;
  }

  // A node's class, words and attributes.
  function describe(m, d) {
    if (d.row !== undefined) {
      const r = d.row;
      const constant = m.rowToken[r + 1];
      const type = STATEMENT_TYPES[m.rowType[r]];
      const kind = m.rowType[r] === 1 ? 'if' : 'return';
      const text = tokenShown(m, constant, LABEL_BYTES).replace(/^'|'(\u2026?)$/g, '$1');
      return {
        cls: 'statement', words: '<tspan class="kind">' + kind + '</tspan> <tspan class="constant">' + text + '</tspan>',
        title: type + ' at ' + place(m, m.rowToken[r]) + ', constant ' + text,
        attrs: ' data-kind="' + type + '" data-start="' + m.rowStart[r] + '" data-end="' + m.rowEnd[r] + '"',
      };
    }
    if (d.error !== undefined) {
      const e = m.errors[d.error];
      return {
        cls: 'error', words: '<tspan class="kind">error</tspan> ' + e.line + ':' + e.column,
        title: e.line + ':' + e.column + ' error: ' + escapeHtml(e.message),
        attrs: ' data-kind="ERROR" data-error="' + d.error + '" data-start="' + d.span.start + '" data-end="' + d.span.end + '"',
      };
    }
    if (d.token !== undefined) {
      const i = d.token;
      return {
        cls: 'token', words: tokenShown(m, i, LABEL_BYTES), title: typeOf(m, i) + ' at ' + place(m, i) + ', skipped',
        attrs: ' data-kind="' + typeOf(m, i) + '" data-start="' + m.tokenOffset[i] + '" data-end="' + m.tokenEnd[i] + '"',
      };
    }
    return { cls: 'more', words: '\u2026 ' + d.more + ' more', title: d.more + ' more tokens skipped', attrs: '' };
  }

  // Item n as SVG at its place, in parts: its edges, then each node (so
  // that an edit that changes a node's words makes only that node again);
  // lit(d) gives a node's extra classes.
  function drawItem(n, lit) {
    const m = made.model;
    const layout = layoutOf(n);
    const y0 = made.top[n];
    let edges = '';
    const boxes = [];
    for (const d of layout.nodes) {
      const x = d.x;
      const y = y0 + d.y;
      if (d.parent) {
        const px = d.parent.x;
        const py = y0 + d.parent.y + NODE_H;
        const mid = (py + y) / 2;
        edges += '<path class="edge" d="M' + px + ',' + py + 'C' + px + ',' + mid + ' ' + x + ',' + mid + ' ' + x + ',' + y + '"/>';
        if (d.data.role) {
          edges += '<text class="edge-label" x="' + (px + x) / 2 + '" y="' + (mid - 2) + '">' + d.data.role + '</text>';
        }
      }
      const shown = describe(m, d.data);
      boxes.push('<g class="node ' + shown.cls + lit(d.data) + '"' + shown.attrs + ' transform="translate(' + (x - NODE_W / 2) +
        ',' + y + ')"><title>' + shown.title + '</title><rect width="' + NODE_W + '" height="' + NODE_H + '"/><text x="' +
        NODE_W / 2 + '" y="' + NODE_H / 2 + '">' + shown.words + '</text></g>');
    }
    return edges ? [edges, ...boxes] : boxes;
  }

  // The node of tree row r: its statement's (an expression row's statement
  // is the row before it).
  function nodeRow(m, r) {
    if (r < 0 || r >= m.rowCount) return -1;
    return m.rowKind[r] === ROW_STATEMENT ? r : m.rowKind[r] === ROW_EXPRESSION ? r - 1 : -1;
  }
  const activeRow = (m) => nodeRow(m, page.state.treeActive);

  const within = (range, r) => range && r && r.start >= range.start && r.end <= range.end && r.start < r.end;

  const measure = () => ({ width: pane.clientWidth, height: pane.clientHeight });

  function render(view = measure()) {
    const m = page.state.model;
    if (pane.hidden || !m) return;
    if (!made || made.model !== m) {
      made = makeItems(m);
      // A shorter text may leave the view past its diagrams.
      clampView(view);
    }
    if (page.state.reveal && page.state.reveal.picture) reveal(view);
    empty.hidden = made.items.length > 0;
    const range = page.state.hover || page.state.selection;
    // The node most inside the hovered bytes, for bytes no node lies within.
    const hovered = page.state.hover ? nodeRow(m, rowAt(m, page.state.hover.start)) : -1;
    const active = activeRow(m);
    const lit = (d) => {
      let cls = '';
      if (within(range, rangeOf(m, d)) || (d.row !== undefined && d.row === hovered)) cls += ' hl';
      if (d.row !== undefined && d.row === active) cls += ' active';
      return cls;
    };
    const from = Math.max(0, lastAtMost(made.top, -zoom.ty / zoom.k));
    const to = (view.height - zoom.ty) / zoom.k;
    const items = [];
    for (let n = from; n < made.items.length && made.top[n] < to; n++) items.push(...drawItem(n, lit));
    itemParts.draw(items);
    // Set only when it changes: a transform set lays the picture out again.
    const transform = 'translate(' + zoom.tx + ',' + zoom.ty + ') scale(' + zoom.k + ')';
    if (drawing.getAttribute('transform') !== transform) drawing.setAttribute('transform', transform);
    // The pane's size in pixels, not as a share of it: an SVG sized so is
    // laid out whole (every text in it) whenever anything else on the page is.
    const width = view.width + 'px';
    const height = view.height + 'px';
    if (svg.style.width !== width || svg.style.height !== height) Object.assign(svg.style, { width, height });
  }

  // --- Zoom, pan and the linked places ----------------------------------

  // Keeps some of the picture in view.
  function clampView({ width, height } = measure()) {
    if (!made) return;
    zoom.k = Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, zoom.k));
    zoom.tx = Math.max(width / 2 - made.widest * zoom.k, Math.min(width / 2, zoom.tx));
    zoom.ty = Math.max(height / 2 - made.top[made.items.length] * zoom.k, Math.min(height / 2, zoom.ty));
  }

  let frame = 0;
  function redraw() {
    clampView();
    if (!frame) frame = requestAnimationFrame(() => {
      frame = 0;
      render();
    });
  }

  // The picture follows its pane's size (render sets it in pixels).
  new ResizeObserver(() => {
    if (!pane.hidden) redraw();
  }).observe(pane);

  function zoomBy(factor, x = pane.clientWidth / 2, y = pane.clientHeight / 2) {
    const k = Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, zoom.k * factor));
    zoom.tx = x - ((x - zoom.tx) * k) / zoom.k;
    zoom.ty = y - ((y - zoom.ty) * k) / zoom.k;
    zoom.k = k;
    redraw();
  }

  function panBy(dx, dy) {
    zoom.tx += dx;
    zoom.ty += dy;
    redraw();
  }

  // Brings the diagram of the chosen row or of the selected error into view.
  function reveal(view) {
    const m = page.state.model;
    const r = activeRow(m);
    let n = -1;
    if (r >= 0) n = made.statementItem[lastAtMost(m.topRows, r)];
    else if (page.state.selection) {
      const k = lastAtMost(m.errorOffset, page.state.selection.start);
      if (k >= 0 && m.errors[k].offset === page.state.selection.start) n = made.errorItem[k];
    }
    if (n < 0) return;
    const y = made.top[n] * zoom.k + zoom.ty;
    const bottom = made.top[n + 1] * zoom.k + zoom.ty;
    if (y < 0 || bottom > view.height) zoom.ty = -made.top[n] * zoom.k + MARGIN;
    clampView(view);
  }

  // The node under an event, and the bytes it stands for.
  function nodeRange(target) {
    const node = target.closest && target.closest('.node[data-start]');
    return node ? { start: +node.dataset.start, end: +node.dataset.end } : null;
  }

  svg.addEventListener('mouseover', (e) => {
    const range = nodeRange(e.target);
    const hover = page.state.hover;
    if (range && hover && range.start === hover.start && range.end === hover.end) return;
    if (range || hover) page.update({ hover: range });
  });
  svg.addEventListener('mouseleave', () => page.update({ hover: null }));

  // A drag pans; a press that does not move is a click, and a click on a
  // node selects its bytes in the source.
  svg.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    pane.focus();
    svg.setPointerCapture(e.pointerId);
    const start = { x: e.clientX, y: e.clientY };
    let last = start;
    let dragged = false;
    const move = (ev) => {
      if (Math.abs(ev.clientX - start.x) + Math.abs(ev.clientY - start.y) > 3) dragged = true;
      if (dragged) panBy(ev.clientX - last.x, ev.clientY - last.y);
      last = { x: ev.clientX, y: ev.clientY };
    };
    const stop = () => {
      svg.removeEventListener('pointermove', move);
      svg.removeEventListener('pointerup', stop);
      svg.removeEventListener('pointercancel', stop);
      const range = dragged ? null : nodeRange(e.target);
      if (range && page.state.model) page.selectSource(range);
    };
    svg.addEventListener('pointermove', move);
    svg.addEventListener('pointerup', stop);
    svg.addEventListener('pointercancel', stop);
  });

  // The wheel scrolls, and zooms with Ctrl (as a pinch does) about the
  // pointer.
  svg.addEventListener('wheel', (e) => {
    e.preventDefault();
    const scale = e.deltaMode === 1 ? 20 : e.deltaMode === 2 ? pane.clientHeight : 1;
    if (e.ctrlKey || e.metaKey) {
      const box = svg.getBoundingClientRect();
      zoomBy(Math.exp(-e.deltaY * scale * 0.002), e.clientX - box.left, e.clientY - box.top);
    } else if (e.shiftKey) {
      panBy(-(e.deltaY || e.deltaX) * scale, 0);
    } else {
      panBy(-e.deltaX * scale, -e.deltaY * scale);
    }
  }, { passive: false });

  pane.addEventListener('keydown', (e) => {
    const step = 40;
    const moves = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step],
      PageUp: [0, pane.clientHeight * 0.9], PageDown: [0, -pane.clientHeight * 0.9] };
    if (e.target.closest('button')) return;
    if (e.key in moves) panBy(...moves[e.key]);
    else if (e.key === '+' || e.key === '=') zoomBy(1.25);
    else if (e.key === '-') zoomBy(0.8);
    else if (e.key === '0') resetView();
    else return;
    e.preventDefault();
  });

  function resetView() {
    Object.assign(zoom, { k: 1, tx: 0, ty: 0 });
    redraw();
  }

  document.getElementById('picture-zoom-in').addEventListener('click', () => zoomBy(1.25));
  document.getElementById('picture-zoom-out').addEventListener('click', () => zoomBy(0.8));
  document.getElementById('picture-reset').addEventListener('click', resetView);

  // --- Export ---------------------------------------------------------------

  // Every diagram, drawn without the page's highlights, as one SVG file.
  function exportSvg() {
    const m = page.state.model;
    if (!m) return '';
    if (!made || made.model !== m) made = makeItems(m);
    let body = '';
    for (let n = 0; n < made.items.length; n++) body += drawItem(n, () => '').join('');
    const width = Math.ceil(made.widest);
    const height = Math.ceil(made.top[made.items.length] + MARGIN);
    return '<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="' + SVG_NS + '" class="picture-svg" width="' + width +
      '" height="' + height + '" viewBox="0 0 ' + width + ' ' + height + '"><style>' + STYLE + '</style><rect width="100%" ' +
      'height="100%" fill="#fff"/>' + body + '</svg>\n';
  }

  document.getElementById('picture-export').addEventListener('click', () => {
    const url = URL.createObjectURL(new Blob([exportSvg()], { type: 'image/svg+xml' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'minicc-tree.svg';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  });

  return { measure, render, exportSvg };
}
