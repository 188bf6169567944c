// The example selector: each example, and each line of a file of one
// statement a line on its own as well. It names the example the editor
// holds, and reads "Pick an example…" once the text is edited.
'use strict';

function createExamplesMenu(onPick) {
  const select = document.getElementById('example');
  let exampleOf = new Map();
  const choices = [];

  function fill(examples) {
    for (const ex of examples) {
      select.add(new Option(ex.name, String(choices.length)));
      choices.push(ex.text);
    }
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
    exampleOf = new Map();
    choices.forEach((text, k) => { if (!exampleOf.has(text)) exampleOf.set(text, String(k)); });
    return choices;
  }

  select.addEventListener('change', () => {
    if (select.value !== '') onPick(choices[+select.value]);
  });

  return {
    fill,
    // The selector follows the text shown.
    show(text) {
      const value = exampleOf.get(text) || '';
      if (select.value !== value) select.value = value;
    },
  };
}
