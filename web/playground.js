// The playground page: the source is lexed and parsed by the WebAssembly
// module (minicc.js) as it is edited, in a worker so that typing never waits
// for it; the token listing, the tree, its picture and the colours of the
// source follow. This file holds the page's one state and its one way from a
// change to the panes: update(patch) sets the state and renders every part.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const caretLine = $('caret');
  const loadingNote = $('loading');
  const errorList = $('errors');
  const grid = document.querySelector('main');
  const ERRORS_LISTED = 500;  // errors listed below the editor; all are marked
  const READ_WITH_THE_KEY = 256 * 1024;  // characters of a text whose edit is read as the key is

  const state = {
    model: null,  // the analysis of the text the panes show (model.js)
    minicc: null,  // the module, once loaded
    // The bytes shown as highlighted, {start, end}: from a hover, which
    // wins, or from the selection in one of the panes.
    hover: null,
    selection: null,
    tokenActive: -1,  // the chosen row of the token listing
    treeActive: -1,  // of the tree
    // The step the Steps view shows, marked in the source: {offset, end,
    // eof} for a token, {offset, start, leave} for the end of a statement.
    mark: null,
    // The panes that the next render scrolls to the choice: {lists, picture}.
    reveal: null,
  };

  function update(patch) {
    Object.assign(state, patch);
    render();
  }

  // Every part's view is measured before any part writes, so that a render
  // lays the page out once.
  function render() {
    const views = [sourceView.measure(), lists.measure(), picture.measure()];
    sourceView.render(views[0]);
    lists.render(views[1]);
    picture.render(views[2]);
    state.reveal = null;
  }

  const client = createAnalysisClient();
  const editor = createEditor({ lineStarts, onEdit: () => schedule() });

  // What the parts see of the page and do to it.
  const page = {
    state,
    update,
    text: () => editor.fullText(),
    revealSource: (b) => sourceView.reveal(b),
    // The bytes of range selected in the source.
    selectSource(range) {
      editor.source.focus();
      editor.selectFull(state.model.startIndex(range.start), state.model.endIndex(range.end));
    },
    say: (text) => { status.textContent = text; },
    edit: (changes) => editor.edit(changes),
  };
  const sourceView = createSourceView(page, editor);
  const lists = createRowLists(page, editor);
  const picture = createPicture(page);
  const fixes = createFixes(page);
  const steps = createSteps(page);
  const address = createAddress((text) => load(text));
  const examples = createExamplesMenu((text) => {
    load(text);
    editor.source.focus();
  });
  createSplitters(grid, () => {
    editor.fitTextarea();
    render();
  });

  // --- The caret: its token and the selection become the panes' choice ----

  // What the caret's token (the one it is in or just after) and the
  // selection's bytes make of the state, with the caret's place written
  // below the editor; null where the editor does not have the focus.
  function caretChoice(m) {
    if (!m || !editor.focused) return null;
    // The model may be a few keys behind the text.
    const chosen = editor.fullSelection();
    const start = m.indexOf(Math.min(chosen.start, m.text.length));
    const end = m.indexOf(Math.min(chosen.end, m.text.length));
    let i = lastAtMost(m.tokenOffset, start);
    const tokenEnd = i >= 0 ? m.tokenEnd[i] : 0;
    if (i >= 0 && start >= tokenEnd && !(start === tokenEnd && start > m.tokenOffset[i])) i = -1;
    if (i >= 0 && typeOf(m, i) === 'TOKEN_EOF') i = -1;
    const selection = end > start ? { start, end } : i >= 0 ? { start: m.tokenOffset[i], end: m.tokenEnd[i] } : null;
    const line = lastAtMost(m.lines, Math.min(chosen.start, m.text.length));
    const column = start - m.indexOf(m.lines[line]) + 1;
    setText(caretLine, 'Line ' + (line + 1) + ', column ' + column + ' (byte ' + start + ')' +
      (end > start ? ', ' + (end - start) + ' bytes selected' : ''));
    return {
      selection,
      tokenActive: i >= 0 ? i : lastAtMost(m.tokenOffset, start),
      treeActive: rowAt(m, selection ? selection.start : start),
    };
  }

  const sameRange = (a, b) => a === b || (a !== null && b !== null && a.start === b.start && a.end === b.end);
  const sameChoice = (c) => sameRange(c.selection, state.selection) && c.tokenActive === state.tokenActive &&
    c.treeActive === state.treeActive;

  // While an analysis is on its way, the model is of an older text: the
  // analysis takes the caret when it is done.
  function followCaret() {
    if (pendingSince !== null || running) return;
    const choice = caretChoice(state.model);
    // The caret moved by typing chooses what the edit's render chose.
    if (!choice || sameChoice(choice)) return;
    Object.assign(state, choice, { reveal: { lists: true, picture: true } });
    render();
  }
  document.addEventListener('selectionchange', followCaret);

  editor.scroller.addEventListener('scroll', () => requestAnimationFrame(() => {
    editor.followScroll();
    sourceView.render();
  }));
  window.addEventListener('resize', () => requestAnimationFrame(render));
  // Edits before the module is ready are drawn as they stand, and analysed
  // once it is.
  editor.source.addEventListener('input', () => (state.minicc ? schedule() : sourceView.render()));

  // --- The errors below the editor ----------------------------------------

  // Each error with its place, its message, its note and its fix's button;
  // a long list stops after ERRORS_LISTED of them. Written only when it
  // changes, as most keys leave it as it was.
  let errorsShown = null;
  function showErrors(m) {
    const errors = m.errors;
    let html = '';
    const listed = Math.min(errors.length, ERRORS_LISTED);
    for (let k = 0; k < listed; k++) {
      const e = errors[k];
      html += '<li tabindex="0" title="Go to the error" data-goto-offset="' + e.offset + '"><span class="where">' +
        e.line + ':' + e.column + '</span> <span class="error-word">error:</span> ' + escapeHtml(e.message) +
        (e.note ? '<div class="note"><span class="note-word">note:</span> ' + escapeHtml(e.note) + '</div>' : '') +
        fixes.buttonHtml(m, k) + '</li>';
    }
    if (listed < errors.length) {
      html += '<li class="more">and ' + (errors.length - listed) + ' more, marked in the source</li>';
    }
    if (html === errorsShown) return;
    errorsShown = html;
    errorList.innerHTML = html;
    errorList.hidden = errors.length === 0;
  }

  // An error in the list goes to the error's place, by click or by key.
  function goToError(offset) {
    const m = state.model;
    if (!m) return;
    editor.source.focus();
    const i = m.startIndex(Math.min(offset, m.size));
    editor.selectFull(i, i);
    sourceView.reveal(offset);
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

  // A text set to what it holds is still laid out again, and a heading's
  // lays out the pane under it (the picture's text is slow to lay out).
  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  function showSummary(m) {
    const errors = m.errors.length;
    const statements = m.topRows.length;
    setText($('tokens-count'), '(' + m.tokenCount + (m.invalid ? ', ' + m.invalid + ' invalid' : '') + ')');
    setText($('tree-count'), '(' + statements + ' statement' + (statements === 1 ? '' : 's') + ')');
    showErrors(m);
    // Only the verdict is announced; the figures change with every key.
    const verdict = errors ? errors + (errors === 1 ? ' error' : ' errors') :
      m.invalid ? 'Parsed, with invalid tokens' : 'Parsed';
    setText(status, verdict);
    const t = m.timings;
    setText($('timing'), '· ' + m.size + ' bytes · lex ' + t.lex.toFixed(1) + ' ms, parse ' + t.parse.toFixed(1) + ' ms');
  }

  // --- Analyses as the text changes ---------------------------------------

  const stats = { updates: 0, last: null };
  let pendingSince = null;
  let timer = 0;
  let lastCost = 0;
  let running = false;
  let rerun = false;
  let waiting = [];  // the resolvers of load()s, for the update that shows their text

  // An edit that leaves most statements as they were is read in the page,
  // with only the statements around it read again: at once in a text of up
  // to READ_WITH_THE_KEY characters; in a longer one, whose copies of the
  // model take longer than a frame, after the frame that shows the key, so
  // that the key itself never waits.
  function schedule() {
    if (pendingSince === null) pendingSince = performance.now();
    clearTimeout(timer);
    if (!state.minicc || !state.model) return analyseWhole();
    if (editor.fullText().length <= READ_WITH_THE_KEY) {
      if (!readEdit()) analyseWhole();
      return;
    }
    requestAnimationFrame(() => {
      clearTimeout(timer);
      timer = setTimeout(() => readEdit() || analyseWhole(), 0);
    });
  }

  // The model of the text from the model shown and the edit, applied; false
  // where the whole text must be read.
  function readEdit() {
    if (running) return false;  // the run on its way reads the text again
    if (pendingSince === null) return true;  // shown already
    const t0 = performance.now();
    const since = pendingSince;
    const text = editor.fullText();
    const m = text === state.model.text ? state.model : client.analyseEdit(state.model, text);
    if (!m) return false;
    pendingSince = null;
    if (m !== state.model) apply(m, t0, since);
    return true;
  }

  // The whole text read: with the worker, as soon as the run before is
  // done, and a run whose text is stale by then is followed by one more.
  // Without it, a small source is analysed in the next frame and a large one
  // once typing pauses for about twice as long as its last analysis took, so
  // that keystrokes are never kept waiting behind a stale run.
  function analyseWhole() {
    if (client.worker) analyse();
    else if (lastCost < 12) timer = setTimeout(analyse, 0);
    else timer = setTimeout(analyse, Math.min(1500, 2 * lastCost));
  }

  function analyse() {
    // Until the module is ready the text is only drawn; the first analysis
    // after it takes the text as it stands then.
    if (!state.minicc) {
      sourceView.render();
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
    client.analyse(editor.fullText()).then((m) => apply(m, t0, since), (e) => {
      status.textContent = String(e.message || e);
    }).finally(() => {
      running = false;
      if (rerun) {
        rerun = false;
        analyse();
      }
    });
  }

  // A new model: the panes show it, with the caret's choice of it.
  function apply(m, t0, since) {
    const t1 = performance.now();
    Object.assign(state, {
      model: m,
      hover: null,
      selection: null,
      tokenActive: Math.min(state.tokenActive, m.tokenCount - 1),
      treeActive: Math.min(state.treeActive, m.rowCount - 1),
      reveal: { lists: true, picture: false },
    }, caretChoice(m));
    render();
    showSummary(m);
    const t2 = performance.now();
    if (!client.worker) lastCost = t2 - t0;
    stats.updates++;
    stats.last = Object.assign({}, m.timings, { render: t2 - t1, total: t2 - t0, bytes: m.size, worker: client.worker,
      latency: t2 - since });
    document.body.dataset.updates = stats.updates;
    writeAddress(m.text);
    examples.show(m.text);
    if (stepsShown) steps.load();
    waiting = waiting.filter((w) => (w.text === m.text ? (w.resolve(), false) : true));
  }

  // The address follows the text once typing pauses: a long fragment takes
  // the browser a while to write, which typing should not wait for.
  let addressTimer = 0;
  function writeAddress(text) {
    clearTimeout(addressTimer);
    addressTimer = setTimeout(() => address.write(text), 250);
  }

  // Shows a new text; resolved by the update that shows it.
  function load(all) {
    editor.load(all);
    const shown = new Promise((resolve) => waiting.push({ text: all, resolve }));
    clearTimeout(timer);
    analyse();
    return shown;
  }

  // --- The Steps view, in place of the token listing and the tree ----------

  let stepsShown = false;
  const stepsToggle = $('steps-toggle');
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

  // --- The tree pane: rows or the picture -----------------------------------

  function showTreeAs(view) {
    $('tree').hidden = view !== 'rows';
    $('picture').hidden = view !== 'picture';
    $('tree-as-rows').setAttribute('aria-pressed', String(view === 'rows'));
    $('tree-as-picture').setAttribute('aria-pressed', String(view === 'picture'));
    update({ reveal: { lists: false, picture: true } });
  }
  $('tree-as-rows').addEventListener('click', () => showTreeAs('rows'));
  $('tree-as-picture').addEventListener('click', () => showTreeAs('picture'));

  // --- Start ----------------------------------------------------------------

  // For tests and measurements: the module, the counts and times of the
  // updates, and the text the panes show now.
  window.playground = {
    stats,
    analyse: (text) => client.analyseNow(text),
    // The model of after made from that of before as an edit makes it, or
    // null where the page reads after whole.
    analyseEdit(before, after) {
      const model = finishModel(client.analyseNow(before), before, new TextEncoder().encode(before));
      return client.analyseEdit(model, after);
    },
    get worker() { return client.worker; },
    load: (text) => load(text),
    get module() { return state.minicc; },
    get text() { return state.model ? state.model.text : null; },
    // The editor's whole text now, and the lines the textarea holds.
    get source() { return editor.fullText(); },
    get window() { return editor.windowLines(); },
    get steps() { return { at: steps.at, count: steps.count }; },
    // The bytes hovered, {start, end}, or null.
    get hover() { return state.hover; },
  };

  // The source from the address is shown at once, uncoloured, with a note,
  // while the module is read and compiled; the module's script is added only
  // after the page has been drawn, so that the page is never blank.
  const early = address.source();
  if (early !== null) {
    editor.load(early);
    sourceView.render();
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
    loadModule().then(() => client.start()).then(async (m) => {
      state.minicc = m;
      loadingNote.hidden = true;
      const choices = examples.fill(window.MINICC_EXAMPLES || []);
      const typed = editor.fullText();
      if (early !== null || typed !== '') {
        // The text as it stands now, edits made while loading included.
        const shown = new Promise((resolve) => waiting.push({ text: typed, resolve }));
        analyse();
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
