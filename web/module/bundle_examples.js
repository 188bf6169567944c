// Writes the example sources as a script for the page:
//   node bundle_examples.js OUT.js FILE.c...
// sets window.MINICC_EXAMPLES to [{name, text}, ...] in the order given.
'use strict';
const fs = require('fs');
const path = require('path');

const [out, ...files] = process.argv.slice(2);
const examples = files.sort().map((file) => ({
  name: path.basename(file),
  text: fs.readFileSync(file, 'utf8'),
}));
fs.writeFileSync(out, '// Generated from examples/ by bundle_examples.js.\nwindow.MINICC_EXAMPLES = ' +
  JSON.stringify(examples, null, 1) + ';\n');
