// The fixes of the errors, and the two edits of the whole source: "Fix all"
// (every fix, in rounds, as `minicc-format --fix` applies them) and "Format"
// (the layout of minicc-format). A fix is applied in the editor as an edit
// of the text, so that it can be undone as typing is.
'use strict';

function createFixes(page) {
  // What a fix does, in a few words: "insert ')'", "replace 'retrun' with
  // 'return'", "delete ';'".
  function label(m, fix) {
    const said = fix.map((edit) => {
      const old = new TextDecoder().decode(m.bytes.subarray(edit.start.offset, edit.end.offset));
      if (edit.start.offset === edit.end.offset) return "insert '" + edit.text + "'";
      if (edit.text === '') return "delete '" + old + "'";
      return "replace '" + old + "' with '" + edit.text + "'";
    });
    return said.join(', ');
  }

  // The button of error k's fix, for its item in the list; none where no
  // fix is sure.
  function buttonHtml(m, k) {
    const fix = m.errors[k].fix;
    if (!fix) return '';
    const said = escapeHtml(label(m, fix));
    return '<button type="button" class="fix-button" data-fix="' + k + '" title="Apply the fix: ' + said + '">Fix: ' +
      said + '</button>';
  }

  // The model may be a few keys behind the editor: a fix applies only to
  // the text it was made for.
  function current() {
    const m = page.state.model;
    return m && m.text === page.text() ? m : null;
  }

  function apply(k) {
    const m = current();
    if (!m || !m.errors[k] || !m.errors[k].fix) return false;
    page.edit(m.errors[k].fix.map((edit) => ({
      start: m.startIndex(edit.start.offset), end: m.endIndex(edit.end.offset), text: edit.text,
    })));
    return true;
  }

  // The whole text replaced by what the module made of it.
  function replaceAll(m, text) {
    if (text !== m.text) page.edit([{ start: 0, end: m.text.length, text }]);
  }

  function fixAll() {
    const m = current();
    if (!m) return;
    const fixed = page.state.minicc.fixAll(m.bytes);
    replaceAll(m, fixed.text);
    page.say(fixed.count === 0 ? 'No fix to apply' : 'Applied ' + fixed.count + (fixed.count === 1 ? ' edit' : ' edits') +
      (fixed.status === 'done' ? '' : '; errors without a fix are left'));
  }

  function format() {
    const m = current();
    if (!m) return;
    const formatted = page.state.minicc.format(m.bytes);
    if (formatted.status === 'done') {
      replaceAll(m, formatted.text);
      page.say('Formatted');
    } else {
      page.say('Not formatted: ' + formatted.count + (formatted.count === 1 ? ' error' : ' errors') + ', the first: ' +
        formatted.text);
    }
  }

  document.getElementById('fix-all').addEventListener('click', fixAll);
  document.getElementById('format').addEventListener('click', format);

  return { buttonHtml, apply, fixAll, format };
}
